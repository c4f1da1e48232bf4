// The declaration of PNGReaderZUX that REALPluginMain hands to the host.
#include <cstddef>

#include "host/declarations.h"
#include "reader/reader.h"
#include "reader/metadata_entries.h"
#include "reader/reader_entries.h"

namespace {

// Byte offset of a PNGReader field in the instance data.
constexpr RBInteger ReaderField(size_t offset) {
  // Property offsets count from the start of PNGReaderInstance, so the record's own position is
  // added. With 4-byte pointers SourceData and SourceFile fill bytes 0 to 7, which puts
  // InterlaceType, the record's first field, at 8 + 0 = 8.
  return static_cast<RBInteger>(offsetof(PNGReaderInstance, Reader) + offset);
}
constexpr RBInteger kSourceData = offsetof(PNGReaderInstance, SourceData);
constexpr RBInteger kSourceFile = offsetof(PNGReaderInstance, SourceFile);

// The documented 32-bit layout of the standard properties.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, InterlaceType)) == 8, "layout");
// Width is the record's sixth RBInteger: 8 + 5 * 4 = 28. With other pointer sizes the first
// operand is true and the check passes whatever the offset.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Width)) == 28, "layout");
// Six integers (24 bytes), Unused (12) and three pointers (12) come before Mask: 8 + 24 + 12 + 12
// = 56. Dropping Unused would move Mask and everything after it.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Mask)) == 56, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Pict)) == 60, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, SwapRB)) == 64, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, AllowDamaged)) == 65, "layout");
static_assert(sizeof(void*) != 4 || kSourceFile == 4, "layout");

// The host reaches the field directly at its offset, with no plugin code in between, so the
// declared type has to match the C++ field: Integer for RBInteger, Boolean for bool.
#define STANDARD(name, type, flags, offset) \
  REALproperty { 0, name, type, flags, kStandardAccess, kStandardAccess, offset, 0, 0, 0, 0, 0 }

// A property read and written through its getter and setter.
#define ACCESSED(name, type, flags, getter, setter)                                              \
  REALproperty {                                                                                 \
    0, name, type, flags,                                                                        \
        reinterpret_cast<void*>(static_cast<RBInteger (*)(REALobject, RBInteger)>(getter)),     \
        reinterpret_cast<void*>(static_cast<void (*)(REALobject, RBInteger, RBInteger)>(setter)), \
        0, 0, 0, 0, 0, 0                                                                         \
  }

// The Max entries carry offset 0 and go through functions, because their values live in libpng's
// read state and not in the record. The static_cast in ACCESSED names the exact signature and so
// selects the REALobject overload where the same name also has one taking PNGReader&.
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
    STANDARD("Keep16Bit", "Boolean", 0x6, ReaderField(offsetof(PNGReader, Keep16Bit))),
    ACCESSED("MaxWidth", "Integer", 0x6, GetMaxWidth, SetMaxWidth),
    ACCESSED("MaxHeight", "Integer", 0x6, GetMaxHeight, SetMaxHeight),
    ACCESSED("MaxChunkBytes", "Integer", 0x6, GetMaxChunkBytes, SetMaxChunkBytes),
};

#undef STANDARD
#undef ACCESSED

// The cast to void* erases the signature, so the compiler cannot notice a function whose
// parameters disagree with its declaration string; the two have to be changed together.
#define METHOD(function, declaration, flags) \
  REALmethodDefinition { reinterpret_cast<void*>(function), nullptr, declaration, flags, 0, 0 }

// As rbReadICCProfile shows, a function takes the object first and then the declared parameters in
// order, a byref integer arriving as RBInteger*. The two forms of ReadRow share a declared name
// but need differently named functions, since METHOD's cast could not choose between overloads.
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
    METHOD(rbReadResolution,
           "ReadResolution(byref horizontal as integer, byref vertical as integer, byref unit as "
           "integer) as boolean",
           0x4),
    METHOD(rbFileGamma, "FileGamma as double", 0x4),
    METHOD(rbTextCount, "TextCount as integer", 0x4),
    METHOD(rbTextKey, "TextKey(index as integer) as string", 0x4),
    METHOD(rbTextValue, "TextValue(index as integer) as string", 0x4),
    METHOD(rbTextLanguage, "TextLanguage(index as integer) as string", 0x4),
    METHOD(rbReadExif, "ReadExif as string", 0x4),
    METHOD(rbReadTime, "ReadTime as string", 0x4),
    METHOD(rbReadBackground, "ReadBackground(byref c as color) as boolean", 0x4),
};

REALmethodDefinition gPNGReaderSharedMethods[] = {
    METHOD(GetPNGVersion, "PNGLibVersion as string", 0x4),
};

#undef METHOD

// Binding to an array reference yields the element count at compile time and rejects a plain
// pointer, so a row added to a table reaches the class record with no number to update.
template <typename T, size_t N>
constexpr RBInteger Count(T (&)[N]) {
  return static_cast<RBInteger>(N);
}

}  // namespace

// PNGReaderConstructor picks these by index, 0 for Error, 1 for Warning and 2 for Progress, so
// reordering them would connect handlers to the wrong events.
REALevent gPNGReaderEvents[3] = {
    {"Error(msg as string)", 0, 0, 0},
    {"Warning(msg as string)", 0, 0, 0},
    {"Progress(done as Integer, total as Integer) as Boolean", 0, 0, 0},
};

// The initializer is positional, and a value shifted among the neighbouring zeros can still
// compile. The record stays writable because its version and instance data offset are filled in at
// run time.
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
