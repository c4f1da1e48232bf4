// PNGWriterZUX as the host sees it.
#include <cstddef>

#include "plugin/registry.h"
#include "plugin/table.h"
#include "writer/writer.h"
#include "writer/writer_entries.h"

namespace {

namespace d = pngzux::writer;
using registry::MethodEntry;
using registry::StandardProperty;

constexpr RBWord kRuntimeConsole = kFlagRuntimeOnly | kFlagConsole;

REALproperty gPNGWriterProperties[] = {
    StandardProperty(d::kWidth, offsetof(PNGWriter, Width), kRuntimeConsole),
    StandardProperty(d::kHeight, offsetof(PNGWriter, Height), kRuntimeConsole),
    StandardProperty(d::kBpc, offsetof(PNGWriter, bpc), kRuntimeConsole),
    StandardProperty(d::kType, offsetof(PNGWriter, Type), kRuntimeConsole),
    StandardProperty(d::kRowbytes, offsetof(PNGWriter, Rowbytes), kRuntimeConsole),
    StandardProperty(d::kThreads, offsetof(PNGWriter, Threads), kRuntimeConsole),
    StandardProperty(d::kBitDepth, offsetof(PNGWriter, BitDepth), kRuntimeConsole),
};

REALmethodDefinition gPNGWriterMethods[] = {
    MethodEntry(d::kSetResolution, rbSetResolution, kFlagConsole),
    MethodEntry(d::kSetsRGB, rbSetsRGB, kFlagConsole),
    MethodEntry(d::kSetICCProfile, rbSetICCProfile, kFlagConsole),
    MethodEntry(d::kSetGamma, rbSetGamma, kFlagConsole),
    MethodEntry(d::kOpenWriteDestination, rbOpenWriteDestination, kFlagConsole),
    MethodEntry(d::kWriteRow, rbWriteRow, kFlagConsole),
    MethodEntry(d::kFinish, rbFinish, kFlagConsole),
    MethodEntry(d::kCloseDestination, rbCloseDestination, kFlagConsole),
    MethodEntry(d::kWriteInfo, rbWriteInfo, kFlagConsole),
    MethodEntry(d::kWriteRows, rbWriteRows, kFlagConsole),
    MethodEntry(d::kWriteEnd, rbWriteEnd, kFlagConsole),
    MethodEntry(d::kSetPalette, rbSetPalette, kFlagConsole),
    MethodEntry(d::kSetAlphas, rbSetAlphas, kFlagConsole),
    MethodEntry(d::kSetHeader, rbSetHeader, kFlagConsole),
    MethodEntry(d::kSetPaletteData, rbSetPaletteData, kFlagConsole),
    MethodEntry(d::kSetAlphaData, rbSetAlphaData, kFlagConsole),
    MethodEntry(d::kSetRGBPicture, rbLoadRGBPicture, kFlagConsoleDeferred),
    MethodEntry(d::kSetGrayPicture, rbLoadGrayPicture, kFlagConsoleDeferred),
    MethodEntry(d::kSetRows, rbLoadRows, kFlagConsoleDeferred),
    MethodEntry(d::kSetPalettePicture, rbLoadPalettePicture, kFlagConsoleDeferred),
    MethodEntry(d::kAddText, rbAddText, kFlagConsole),
    MethodEntry(d::kSetExif, rbSetExif, kFlagConsole),
    MethodEntry(d::kSetTime, rbSetTime, kFlagConsole),
    MethodEntry(d::kSetTimeNow, rbSetTimeNow, kFlagConsole),
    MethodEntry(d::kSetBackground, rbSetBackground, kFlagConsole),
};

REALconstant gPNGWriterConstants[] = {
    registry::ConstantEntry(d::constant::kResolutionUnknown),
    registry::ConstantEntry(d::constant::kResolutionMeter),
    registry::ConstantEntry(d::constant::kResolutionDPI),
    registry::ConstantEntry(d::constant::kTypeGray),
    registry::ConstantEntry(d::constant::kTypePalette),
    registry::ConstantEntry(d::constant::kTypeRGB),
    registry::ConstantEntry(d::constant::kTypeRGBA),
    registry::ConstantEntry(d::constant::kTypeGrayA),
};

REALmethodDefinition gPNGWriterSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

REALevent gPNGWriterEvents[3] = {
    registry::EventEntry(pngzux::kErrorEvent),
    registry::EventEntry(pngzux::kWarningEvent),
    registry::EventEntry(pngzux::kProgressEvent),
};

REALclassDefinition gPNGWriterClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGWriter)),
    PNGWriterConstructor,
    PNGWriterDestructor,
    kFlagConsole,
    registry::Of(gPNGWriterProperties),
    registry::Of(gPNGWriterMethods),
    registry::Of(gPNGWriterEvents),
    registry::Of(gPNGWriterConstants),
    registry::Of(gPNGWriterSharedMethods),
});
