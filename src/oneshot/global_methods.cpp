// The global methods: PNG strings to pictures and back.
#include "host/declarations.h"
#include "oneshot/functions.h"

namespace {

// Brings functions of different signatures to one pointer type; the declaration string beside each
// entry has to match its parameters.
template <typename F>
void* Entry(F function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

// kGlobalMethodCount fixes the array's size: more rows than that do not compile, while fewer leave
// zeroed rows at the end, so count and rows change together. The four PictureToPNGStringZUX rows
// are overloads told apart by their parameters; the two long ones declare no defaults, so a call
// that sets interlacing has to name a filter too.
REALmethodDefinition gGlobalMethods[kGlobalMethodCount] = {
    {Entry(PNGStringToPNGPictureZUX), nullptr,
     "PNGStringToPNGPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
     "false) as PNGPictureZUX",
     kFlagConsole, 0, 0},
    {Entry(PNGStringToPictureZUX), nullptr,
     "PNGStringToPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
     "false) as picture",
     kFlagConsoleDeferred, 0, 0},
    {Entry(PictureToPNGStringZUX2), nullptr,
     "PictureToPNGStringZUX(pic as picture, gamma as single = 0.0) as string",
     kFlagConsoleDeferred, 0, 0},
    {Entry(PictureToPNGStringZUX3), nullptr,
     "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single = 0.0) as string",
     kFlagConsoleDeferred, 0, 0},
    {Entry(PictureToPNGStringZUX4), nullptr,
     "PictureToPNGStringZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as "
     "integer) as string",
     kFlagConsoleDeferred, 0, 0},
    {Entry(PictureToPNGStringZUX5), nullptr,
     "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single, Interlace as "
     "Boolean, FilterType as integer) as string",
     kFlagConsoleDeferred, 0, 0},
};
