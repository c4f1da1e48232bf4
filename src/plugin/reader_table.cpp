// PNGReaderZUX as the host sees it.
#include <cstddef>

#include "plugin/registry.h"
#include "plugin/table.h"
#include "reader/reader.h"
#include "reader/metadata_entries.h"
#include "reader/reader_entries.h"

namespace {

namespace d = pngzux::reader;
using registry::MethodEntry;
using registry::StandardProperty;

// Byte offset of a PNGReader field in the instance data.
constexpr size_t ReaderField(size_t offset) { return offsetof(PNGReaderInstance, Reader) + offset; }
// The two source properties lie ahead of the reader's record, so their offsets come straight from
// the instance struct and must not go through ReaderField, which would add the record's own start
// to them.
constexpr size_t kSourceData = offsetof(PNGReaderInstance, SourceData);
constexpr size_t kSourceFile = offsetof(PNGReaderInstance, SourceFile);

// The documented 32-bit layout of the standard properties.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, InterlaceType)) == 8, "layout");
// Where pointers are not four bytes, the first operand is true and the check passes unseen. On 32
// bits the record starts at 8, after two pointers, so Width at 28 is 20 bytes into PNGReader. A
// field inserted before it stops the build, where the host would otherwise read the wrong bytes.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Width)) == 28, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Mask)) == 56, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, Pict)) == 60, "layout");
// SwapRB at 64 and AllowDamaged at 65 leave one byte for SwapRB; widening it would break the next
// check.
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, SwapRB)) == 64, "layout");
static_assert(sizeof(void*) != 4 || ReaderField(offsetof(PNGReader, AllowDamaged)) == 65, "layout");
static_assert(sizeof(void*) != 4 || kSourceFile == 4, "layout");

constexpr RBWord kRuntimeConsole = kFlagRuntimeOnly | kFlagConsole;
// Among the properties, Mask and Pict alone take this set.
constexpr RBWord kRuntimeConsoleDeferred = kFlagRuntimeOnly | kFlagConsoleDeferred;

// A standard entry holds a byte offset and the host touches the field with no code run here, so an
// assignment cannot be checked. An accessed entry calls its getter and setter, and its number is
// just the param both receive: the field's offset for AllowDamaged, 0 for the four limits. An
// offset carries no type, so the compiler does not compare a field's type with its handle's; keep
// the two in step by hand.
REALproperty gPNGReaderProperties[] = {
    StandardProperty(d::kWidth, ReaderField(offsetof(PNGReader, Width)), kRuntimeConsole),
    StandardProperty(d::kHeight, ReaderField(offsetof(PNGReader, Height)), kRuntimeConsole),
    StandardProperty(d::kInterlaceType, ReaderField(offsetof(PNGReader, InterlaceType)),
                     kRuntimeConsole),
    StandardProperty(d::kColorType, ReaderField(offsetof(PNGReader, ColorType)), kRuntimeConsole),
    StandardProperty(d::kBitDepth, ReaderField(offsetof(PNGReader, BitDepth)), kRuntimeConsole),
    StandardProperty(d::kInterlacing, ReaderField(offsetof(PNGReader, Interlacing)), kRuntimeConsole),
    StandardProperty(d::kMask, ReaderField(offsetof(PNGReader, Mask)), kRuntimeConsoleDeferred),
    StandardProperty(d::kPict, ReaderField(offsetof(PNGReader, Pict)), kRuntimeConsoleDeferred),
    StandardProperty(d::kSwapRB, ReaderField(offsetof(PNGReader, SwapRB)), kRuntimeConsole),
    StandardProperty(d::kSourceData, kSourceData, kRuntimeConsole),
    StandardProperty(d::kSourceFile, kSourceFile, kRuntimeConsole),
    registry::AccessedProperty(d::kAllowDamaged, GetAllowDamaged, SetAllowDamaged,
                               static_cast<RBInteger>(ReaderField(offsetof(PNGReader, AllowDamaged))),
                               kRuntimeConsole),
    StandardProperty(d::kKeep16Bit, ReaderField(offsetof(PNGReader, Keep16Bit)), kRuntimeConsole),
    registry::AccessedProperty(d::kMaxWidth, GetMaxWidth, SetMaxWidth, 0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxHeight, GetMaxHeight, SetMaxHeight, 0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxChunkBytes, GetMaxChunkBytes, SetMaxChunkBytes, 0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxMetadataBytes, GetMaxMetadataBytes, SetMaxMetadataBytes, 0,
                               kRuntimeConsole),
};

// The builder rejects a function whose type differs from the handle's signature, but two handles
// of one signature could have their functions swapped unnoticed. Mind the near names: kReadRowNew
// goes to rbReadRow and kReadRow to rbReadRowMem.
REALmethodDefinition gPNGReaderMethods[] = {
    MethodEntry(d::kOpenSpecialData, rbOpenSpecialData, kFlagConsole),
    MethodEntry(d::kCombine, rbCombinePictureWithMask, kFlagConsoleDeferred),
    MethodEntry(d::kApplyOptions, rbApplyOptions, kFlagConsole),
    MethodEntry(d::kOpenFile, rbOpenReadFile, kFlagConsole),
    MethodEntry(d::kOpenData, rbOpenReadString, kFlagConsole),
    MethodEntry(d::kOpen, rbOpenRead, kFlagConsole),
    MethodEntry(d::kReadPicture, rbReadPicture, kFlagConsoleDeferred),
    MethodEntry(d::kRowBytes, rbGetRowBytes, kFlagConsole),
    MethodEntry(d::kReadRowNew, rbReadRow, kFlagConsole),
    MethodEntry(d::kReadRow, rbReadRowMem, kFlagConsole),
    MethodEntry(d::kReadRowMaskOnly, rbReadRowMaskOnly, kFlagConsole),
    MethodEntry(d::kReadRowAlphaOnly, rbReadRowAlphaOnly, kFlagConsole),
    MethodEntry(d::kReadICCProfile, rbReadICCProfile, kFlagConsole),
    MethodEntry(d::kReadsRGBTag, rbReadsRGBTag, kFlagConsole),
    MethodEntry(d::kReadResolution, rbReadResolution, kFlagConsole),
    MethodEntry(d::kFileGamma, rbFileGamma, kFlagConsole),
    MethodEntry(d::kTextCount, rbTextCount, kFlagConsole),
    MethodEntry(d::kTextKey, rbTextKey, kFlagConsole),
    MethodEntry(d::kTextValue, rbTextValue, kFlagConsole),
    MethodEntry(d::kTextLanguage, rbTextLanguage, kFlagConsole),
    MethodEntry(d::kReadExif, rbReadExif, kFlagConsole),
    MethodEntry(d::kReadTime, rbReadTime, kFlagConsole),
    MethodEntry(d::kReadBackground, rbReadBackground, kFlagConsole),
};

REALmethodDefinition gPNGReaderSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

// Outside the unnamed namespace, so other source files can refer to this array, unlike the tables
// above. The written size rejects a fourth entry, but a removed one would leave a zeroed event
// that Of still counts.
REALevent gPNGReaderEvents[3] = {
    registry::EventEntry(pngzux::kErrorEvent),
    registry::EventEntry(pngzux::kWarningEvent),
    registry::EventEntry(pngzux::kProgressEvent),
};

// The parts are positional. The empty braces give a null table with count 0 and keep the shared
// methods in the last place. The record stores pointers to the tables, so these must live as long
// as the record does.
REALclassDefinition gPNGReaderClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGReaderInstance)),
    PNGReaderConstructor,
    PNGReaderDestructor,
    kFlagConsole,
    registry::Of(gPNGReaderProperties),
    registry::Of(gPNGReaderMethods),
    registry::Of(gPNGReaderEvents),
    {},  // no constants
    registry::Of(gPNGReaderSharedMethods),
});
