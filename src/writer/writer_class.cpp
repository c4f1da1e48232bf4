/*
 * Describes the class PNGWriterZUX to the host as static data: tables of properties, methods,
 * constants, events and shared methods, all joined in gPNGWriterClass. Property entries give
 * offsets into a PNGWriter record, while method entries pair a declaration with a C++ function.
 * The event table is also read at run time, when the constructor looks up the object's handlers.
 * REALPluginMain and the host complete the class record, so it has to stay writable.
 */
#include <cstddef>

#include "host/declarations.h"
#include "writer/writer.h"
#include "writer/writer_entries.h"

namespace {

// The cast erases the function's type, so the compiler cannot compare it with the declaration
// text. Change both together: "SetsRGB(intent as integer) as boolean" stands for bool
// rbSetsRGB(REALobject, RBInteger), with self left out of the text.
#define METHOD(function, declaration, flags) \
  { reinterpret_cast<void*>(function), nullptr, declaration, flags, 0, 0 }
// The declared type is Integer whatever the field is, so only integer fields of the host's width
// belong in this table.
#define PROPERTY(name, field)                                                                       \
  {                                                                                                 \
    0, name, "Integer", 0x6, kStandardAccess, kStandardAccess,                                      \
        static_cast<RBInteger>(offsetof(PNGWriter, field)), 0, 0, 0, 0, 0                           \
  }
#define CONSTANT(declaration) \
  { declaration, 0, 0, 0, 0 }

// No range is checked on assignment. SetHeader checks Width, Height, Type and BitDepth when it
// reads them, and row sizes after WriteInfo follow the frozen header, not these fields.
REALproperty gPNGWriterProperties[] = {
    PROPERTY("Width", Width), PROPERTY("Height", Height), PROPERTY("bpc", bpc),
    PROPERTY("Type", Type),   PROPERTY("Rowbytes", Rowbytes), PROPERTY("BitDepth", BitDepth),
};

// Default arguments exist only in these texts. SetHeader's -1 for Filter and Compression works
// because the operation acts on values from 0 up and otherwise leaves libpng's setting alone.
REALmethodDefinition gPNGWriterMethods[] = {
    METHOD(rbSetResolution,
           "SetResolution(ResolutionHorizontal as integer, ResolutionVertical as integer, Unit as "
           "integer) as boolean",
           0x4),
    METHOD(rbSetsRGB, "SetsRGB(intent as integer) as boolean", 0x4),
    METHOD(rbSetICCProfile,
           "SetICCProfile(name as string, CompressionType as integer, Profile as string) as boolean",
           0x4),
    METHOD(rbSetGamma, "SetGamma(gamma as double = 0.0) as boolean", 0x4),
    METHOD(rbOpenWriteDestination, "OpenWriteDestination(file as folderitem) as boolean", 0x4),
    METHOD(rbWriteRow, "WriteRow(row as memoryblock)", 0x4),
    METHOD(rbFinish, "Finish as string", 0x4),
    METHOD(rbCloseDestination, "CloseDestination", 0x4),
    METHOD(rbWriteInfo, "WriteInfo as boolean", 0x4),
    METHOD(rbWriteRows, "WriteRows as boolean", 0x4),
    METHOD(rbWriteEnd, "WriteEnd as boolean", 0x4),
    METHOD(rbSetPalette, "SetPalette as boolean", 0x4),
    METHOD(rbSetAlphas, "SetAlphas as boolean", 0x4),
    METHOD(rbSetHeader,
           "SetHeader(Interlace as boolean = false, Filter as integer = -1, Compression as Integer = "
           "-1) as boolean",
           0x4),
    METHOD(rbSetPaletteData, "SetPaletteData(colors() as color) as boolean", 0x4),
    METHOD(rbSetAlphaData, "SetAlphaData(alphas() as integer, colors() as color) as boolean", 0x4),
    METHOD(rbLoadRGBPicture, "SetRGBPicture(pict as picture, mask as picture = nil) as boolean", 0x40000),
    METHOD(rbLoadGrayPicture, "SetGrayPicture(pict as picture, mask as picture = nil) as boolean", 0x40000),
    METHOD(rbLoadRows, "SetRows(rows() as memoryblock) as boolean", 0x40000),
    METHOD(rbLoadPalettePicture, "SetPalettePicture(pict as picture) as boolean", 0x40000),
    METHOD(rbAddText, "AddText(key as string, value as string, compress as boolean = false) as boolean",
           0x4),
    METHOD(rbSetExif, "SetExif(data as string) as boolean", 0x4),
    METHOD(rbSetTime, "SetTime(time as string) as boolean", 0x4),
    METHOD(rbSetTimeNow, "SetTimeNow as boolean", 0x4),
    METHOD(rbSetBackground, "SetBackground(c as color) as boolean", 0x4),
};

// SetHeader hands Type to libpng unchanged, so the Type numbers must stay PNG colour types. They
// are sums of flags: palette 1, colour 2, alpha 4, so RGBA is 2 + 4 = 6.
REALconstant gPNGWriterConstants[] = {
    CONSTANT("ResolutionUnknown = 0"), CONSTANT("ResolutionMeter = 1"), CONSTANT("ResolutionDPI = 2"),
    CONSTANT("TypeGray = 0"),          CONSTANT("TypePalette = 3"),     CONSTANT("TypeRGB = 2"),
    CONSTANT("TypeRGBA = 6"),          CONSTANT("TypeGrayA = 4"),
};

REALmethodDefinition gPNGWriterSharedMethods[] = {
    METHOD(GetPNGVersion, "PNGLibVersion as string", 0x4),
};

// Deduces the length from the array type, so a table can grow without a count to update, and a
// plain pointer does not compile.
template <typename T, size_t N>
constexpr RBInteger Count(T (&)[N]) {
  return static_cast<RBInteger>(N);
}

}  // namespace

// The constructor picks handlers by position: 0 for Error, 1 for Warning, 2 for Progress.
// Reordering the entries would connect handlers to the wrong callbacks.
REALevent gPNGWriterEvents[3] = {
    {"Error(msg as string)", 0, 0, 0},
    {"Warning(msg as string)", 0, 0, 0},
    {"Progress(done as Integer, total as Integer) as Boolean", 0, 0, 0},
};

// The initialisers are positional, so the zeros must stay to keep later values in their fields.
// Record also passes this object to InstanceData to find an instance's data.
REALclassDefinition gPNGWriterClass = {
    13,                                         // version, set again by REALPluginMain
    "PNGWriterZUX",
    0,
    static_cast<RBInteger>(sizeof(PNGWriter)),  // rounded up by REALPluginMain
    0,                                          // host slot: filled in by the host
    PNGWriterConstructor,
    PNGWriterDestructor,
    gPNGWriterProperties,
    Count(gPNGWriterProperties),
    gPNGWriterMethods,
    Count(gPNGWriterMethods),
    gPNGWriterEvents,
    Count(gPNGWriterEvents),
    0,
    0,
    0,
    0,
    0,
    gPNGWriterConstants,
    Count(gPNGWriterConstants),
    0x4,
    nullptr,
    0,
    gPNGWriterSharedMethods,
    Count(gPNGWriterSharedMethods),
    0,
    0,
    0,
    0,
};
