// The declaration of PNGReaderZUX that REALPluginMain hands to the host.
#include <cstddef>

#include "host/declarations.h"
#include "reader/reader.h"
#include "reader/reader_entries.h"

namespace {

// Byte offset of a PNGReader field in the instance data.
constexpr RBInteger ReaderField(size_t offset) {
  return static_cast<RBInteger>(offsetof(PNGReaderInstance, Reader) + offset);
}
constexpr RBInteger kSourceData = offsetof(PNGReaderInstance, SourceData);
constexpr RBInteger kSourceFile = offsetof(PNGReaderInstance, SourceFile);

// The documented 32-bit layout of the standard properties.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, InterlaceType)) == 8, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Width)) == 28, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Mask)) == 56, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Pict)) == 60, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, SwapRB)) == 64, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, AllowDamaged)) == 65, "layout");
static_assert(sizeof(void*) != 4 || kSourceFile == 4, "layout");

#define STANDARD(name, type, flags, offset) \
  REALproperty { 0, name, type, flags, kStandardAccess, kStandardAccess, offset, 0, 0, 0, 0, 0 }

REALproperty gPNGReaderProperties[] = {
    STANDARD("Width", "Integer", 0x6, ReaderField(offsetof(PNGReader, Width))),
    STANDARD("Height", "Integer", 0x6, ReaderField(offsetof(PNGReader, Height))),
    STANDARD("InterlaceType", "Integer", 0x6, ReaderField(offsetof(PNGReader, InterlaceType))),
    STANDARD("ColorType", "Integer", 0x6, ReaderField(offsetof(PNGReader, ColorType))),
    STANDARD("BitDepth", "Integer", 0x6, ReaderField(offsetof(PNGReader, BitDepth))),
    STANDARD("Interlacing", "Integer", 0x6, ReaderField(offsetof(PNGReader, Interlacing))),
    STANDARD("Mask", "Picture", 0x40002, ReaderField(offsetof(PNGReader, Mask))),
    STANDARD("Pict", "Picture", 0x40002, ReaderField(offsetof(PNGReader, Pict))),
    STANDARD("SwapRB", "Boolean", 0x6, ReaderField(offsetof(PNGReader, SwapRB))),
    STANDARD("SourceData", "String", 0x6, kSourceData),
    STANDARD("SourceFile", "FolderItem", 0x6, kSourceFile),
    REALproperty{0, "AllowDamaged", "Boolean", 0x6, reinterpret_cast<void*>(GetAllowDamaged),
                 reinterpret_cast<void*>(SetAllowDamaged),
                 ReaderField(offsetof(PNGReader, AllowDamaged)), 0, 0, 0, 0, 0},
};

#undef STANDARD

#define METHOD(function, declaration, flags) \
  REALmethodDefinition { reinterpret_cast<void*>(function), nullptr, declaration, flags, 0, 0 }

REALmethodDefinition gPNGReaderMethods[] = {
    METHOD(rbOpenSpecialData, "OpenSpecialData(data as string) as boolean", 0x4),
    METHOD(rbCombinePictureWithMask, "CombinePictureWithMask as picture", 0x40000),
    METHOD(rbApplyOptions,
           "ApplyOptions(gamma as double = 0.0, ScreenGamma as double = -1.0) as boolean", 0x4),
    METHOD(rbOpenReadFile, "OpenFile(file as folderitem) as boolean", 0x4),
    METHOD(rbOpenReadString, "OpenData(data as string) as boolean", 0x4),
    METHOD(rbOpenRead, "Open(file as folderitem, data as string) as boolean", 0x4),
    METHOD(rbReadPicture, "ReadPicture as boolean", 0x40000),
    METHOD(rbGetRowBytes, "RowBytes as integer", 0x4),
    METHOD(rbReadRow, "ReadRow as memoryblock", 0x4),
    METHOD(rbReadRowMem, "ReadRow(mem as memoryblock) as boolean", 0x4),
    METHOD(rbReadRowMaskOnly, "ReadRowMaskOnly(mem as memoryblock) as boolean", 0x4),
    METHOD(rbReadRowAlphaOnly, "ReadRowAlphaOnly(mem as memoryblock) as boolean", 0x4),
    METHOD(rbReadICCProfile,
           "ReadICCProfile(byref name as string, byref compression as integer, byref profile as "
           "string) as boolean",
           0x4),
    METHOD(rbReadsRGBTag, "ReadsRGBTag(byref file_srgb_intent as integer) as boolean", 0x4),
};

REALmethodDefinition gPNGReaderSharedMethods[] = {
    METHOD(GetPNGVersion, "PNGLibVersion as string", 0x4),
};

#undef METHOD

template <typename T, size_t N>
constexpr RBInteger Count(T (&)[N]) {
  return static_cast<RBInteger>(N);
}

}  // namespace

REALevent gPNGReaderEvents[2] = {
    {"Error(msg as string)", 0, 0, 0},
    {"Warning(msg as string)", 0, 0, 0},
};

REALclassDefinition gPNGReaderClass = {
    13,                                 // version, set for the host by REALPluginMain
    "PNGReaderZUX",
    0,
    sizeof(PNGReaderInstance),
    0,                                  // instance data offset, written by the host
    PNGReaderConstructor,
    PNGReaderDestructor,
    gPNGReaderProperties,
    Count(gPNGReaderProperties),
    gPNGReaderMethods,
    Count(gPNGReaderMethods),
    gPNGReaderEvents,
    Count(gPNGReaderEvents),
    0, 0, 0, 0, 0,
    nullptr,                            // no constants
    0,
    0x4,
    nullptr,                            // no shared properties
    0,
    gPNGReaderSharedMethods,
    Count(gPNGReaderSharedMethods),
    0, 0, 0, 0,
};
