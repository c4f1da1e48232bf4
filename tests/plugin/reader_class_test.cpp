// PNGReaderZUX as the host sees it: its tables, the standard properties at
// their offsets, defaults, and the events on every layout of the record.
#include <png.h>

#include <cstddef>

#include "plugin/reader_class.h"
#include "pngzux/declarations.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// Gives a PNGReader field's offset from the start of the whole PNGReaderInstance, since that is
// the base the standard properties count from. The offset of the field inside PNGReader alone
// would be short by the position of the Reader member.
constexpr RBInteger ReaderOffset(size_t field) {
  return static_cast<RBInteger>(offsetof(PNGReaderInstance, Reader) + field);
}

// One expected standard property. The table test compares the row at index i with the class's
// property at index i, so the rows must keep the order of the declaration.
struct PropertyRow {
  const char* name;
  const char* type;
  RBWord flags;  // as a 2019 host gets them
  RBInteger offset;
};

// The first nine rows are fields of the embedded PNGReader and go through ReaderOffset. SourceData
// and SourceFile lie in PNGReaderInstance itself, so their plain offsetof is already the right
// base.
const PropertyRow kProperties[] = {
    {"Width", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, Width))},
    {"Height", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, Height))},
    {"InterlaceType", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, InterlaceType))},
    {"ColorType", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, ColorType))},
    {"BitDepth", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, BitDepth))},
    {"Interlacing", "Integer", 0x6, ReaderOffset(offsetof(PNGReader, Interlacing))},
    {"Mask", "Picture", 0x6, ReaderOffset(offsetof(PNGReader, Mask))},
    {"Pict", "Picture", 0x6, ReaderOffset(offsetof(PNGReader, Pict))},
    {"SwapRB", "Boolean", 0x6, ReaderOffset(offsetof(PNGReader, SwapRB))},
    {"SourceData", "String", 0x6, static_cast<RBInteger>(offsetof(PNGReaderInstance, SourceData))},
    {"SourceFile", "FolderItem", 0x6, static_cast<RBInteger>(offsetof(PNGReaderInstance, SourceFile))},
};

// The expected declarations in table order: entry i is compared with the class's method i. The
// same constants are what the tests pass to host().Call, so a changed declaration shows up here as
// well as in the calls.
const char* const kMethods[] = {
    kOpenSpecialData,
    kCombine,
    kApplyOptions,
    kOpenFile,
    kOpenData,
    kOpen,
    kReadPicture,
    kRowBytes,
    kReadRowNew,
    kReadRow,
    kReadRowMaskOnly,
    kReadRowAlphaOnly,
    kReadICCProfile,
    kReadsRGBTag,
    kReadResolution,
    kFileGamma,
    kTextCount,
    kTextKey,
    kTextValue,
    kTextLanguage,
    kReadExif,
    kReadTime,
    kReadBackground,
    kFrameCount,
    kPlayCount,
    kDefaultImageIsFrame,
    kReadFrame,
    kNextFrame,
    kReadFrameControl,
    kFrameDelay,
    kReadCICP,
    kReadMasteringDisplay,
    kReadContentLightLevel,
};
// Ties the list to the literal 33 that the table test uses as its loop bound. A method added to
// the class needs a new entry at its own place in the list and the number raised here and in the
// test.
static_assert(sizeof kMethods / sizeof kMethods[0] == 33, "every method");

// Walks the class record as the host holds it. The properties are checked in groups by index: 0 to
// 10 against kProperties, 11 for AllowDamaged, 12 for Keep16Bit and 13 to 16 for the limits. A
// property inserted in the middle shifts these indexes.
TEST_F(ReaderTest, DeclaresItsTablesInOrder) {
  const standin::ClassInfo* cls = host().FindClass(kClass);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->flags, 0x4u);
  // The declared size is a multiple of 16 and still covers the struct, so it has to be rounded up:
  // an instance of 200 bytes would need at least 208.
  EXPECT_EQ(cls->dataSize % 16, 0);
  EXPECT_GE(cls->dataSize, static_cast<RBInteger>(sizeof(PNGReaderInstance)));

  // The size checks on the tables are ASSERTs because the code after them indexes by position; a
  // shorter table must stop the test before it reads past the end.
  ASSERT_EQ(cls->properties.size(), 18u);
  for (size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(kProperties[i].name);
    const standin::PropertyInfo& p = cls->properties[i];
    EXPECT_EQ(p.name, kProperties[i].name);
    EXPECT_EQ(p.type, kProperties[i].type);
    EXPECT_EQ(p.flags, kProperties[i].flags);
    // With standard access on both sides no function of the class takes part, so the offset in
    // param is the one thing that leads the host to the right field.
    EXPECT_EQ(p.getter, kStandardAccess);
    EXPECT_EQ(p.setter, kStandardAccess);
    EXPECT_EQ(p.param, kProperties[i].offset);
  }
  const standin::PropertyInfo& damaged = cls->properties[11];
  EXPECT_EQ(damaged.name, "AllowDamaged");
  EXPECT_EQ(damaged.type, "Boolean");
  EXPECT_EQ(damaged.flags, 0x6u);
  // AllowDamaged has its own getter and setter, so it must carry neither the standard marker nor
  // null, and its param is not compared.
  EXPECT_NE(damaged.getter, kStandardAccess);
  EXPECT_NE(damaged.setter, kStandardAccess);
  EXPECT_NE(damaged.getter, nullptr);
  EXPECT_NE(damaged.setter, nullptr);
  const standin::PropertyInfo& keep16 = cls->properties[12];
  EXPECT_EQ(keep16.name, "Keep16Bit");
  EXPECT_EQ(keep16.type, "Boolean");
  // Keep16Bit is back on standard access, so its offset matters again and is compared.
  EXPECT_EQ(keep16.getter, kStandardAccess);
  EXPECT_EQ(keep16.param, ReaderOffset(offsetof(PNGReader, Keep16Bit)));
  // The expected names of properties 13 to 16, in order: index 13 takes limits[0], the maximum
  // width, and index 16 takes limits[3], the metadata bytes.
  const char* const limits[] = {pngzux::reader::kMaxWidth.name, pngzux::reader::kMaxHeight.name,
                                pngzux::reader::kMaxChunkBytes.name, pngzux::reader::kMaxMetadataBytes.name};
  for (size_t i = 13; i < 17; ++i) {
    const standin::PropertyInfo& limit = cls->properties[i];
    EXPECT_EQ(limit.name, std::string(limits[i - 13]));
    EXPECT_EQ(limit.type, "Integer");
    EXPECT_EQ(limit.flags, 0x6u);
    EXPECT_NE(limit.getter, kStandardAccess);
    EXPECT_NE(limit.getter, nullptr);
    EXPECT_NE(limit.setter, nullptr);
  }

  ASSERT_EQ(cls->methods.size(), 33u);
  for (size_t i = 0; i < 33; ++i) {
    EXPECT_EQ(cls->methods[i].declaration, kMethods[i]);
    EXPECT_EQ(cls->methods[i].flags, 0x4u) << kMethods[i];
    EXPECT_NE(cls->methods[i].function, nullptr) << kMethods[i];
  }
  ASSERT_EQ(cls->events.size(), 3u);
  EXPECT_EQ(cls->events[0].declaration, pngzux::kErrorEvent.declaration);
  EXPECT_EQ(cls->events[1].declaration, pngzux::kWarningEvent.declaration);
  EXPECT_EQ(cls->events[2].declaration, pngzux::kProgressEvent.declaration);
  ASSERT_EQ(cls->sharedMethods.size(), 1u);
  EXPECT_EQ(cls->sharedMethods[0].declaration, kPNGLibVersion.declaration);
  EXPECT_EQ(cls->sharedMethods[0].flags, 0x4u);
  const char* const constants[] = {pngzux::frame::kDisposeNone, pngzux::frame::kDisposeBackground,
                                   pngzux::frame::kDisposePrevious, pngzux::frame::kBlendSource,
                                   pngzux::frame::kBlendOver};
  ASSERT_EQ(cls->constants.size(), std::size(constants));
  for (size_t i = 0; i < std::size(constants); ++i) EXPECT_EQ(cls->constants[i].declaration, constants[i]);
  EXPECT_TRUE(cls->sharedProperties.empty());
}

// Nothing is opened or applied here: numbers start at 0, booleans at false, and objects and
// strings at nil.
TEST_F(ReaderTest, NewReaderReadsZeroAndFalse) {
  REALobject reader = NewReader();
  for (const char* name : {"Width", "Height", "InterlaceType", "ColorType", "BitDepth", "Interlacing"}) {
    EXPECT_EQ(host().GetInteger(reader, name), 0) << name;
  }
  EXPECT_FALSE(host().GetBoolean(reader, "SwapRB"));
  EXPECT_FALSE(host().GetBoolean(reader, "AllowDamaged"));
  EXPECT_EQ(host().GetObject(reader, "Pict"), nullptr);
  EXPECT_EQ(host().GetObject(reader, "Mask"), nullptr);
  EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr);
  EXPECT_EQ(host().GetObject(reader, "SourceFile"), nullptr);
  // These two are method calls, not fields, and must give their neutral result even with no source
  // open.
  EXPECT_EQ(RowBytes(reader), 0);
  EXPECT_EQ(host().Call<REALpicture>(reader, kCombine), nullptr);
}

TEST_F(ReaderTest, AllowDamagedGoesThroughItsAccessors) {
  REALobject reader = NewReader();
  host().SetBoolean(reader, "AllowDamaged", true);
  EXPECT_TRUE(host().GetBoolean(reader, "AllowDamaged"));
  // Reads the raw instance bytes next to the getter, which proves that the setter stores into
  // PNGReader's own AllowDamaged field and not somewhere only the getter knows.
  const auto* data = static_cast<const uint8_t*>(host().InstanceData(reader));
  EXPECT_EQ(data[ReaderOffset(offsetof(PNGReader, AllowDamaged))], 1);
  host().SetBoolean(reader, "AllowDamaged", false);
  EXPECT_FALSE(host().GetBoolean(reader, "AllowDamaged"));
}

// The events reach the program on every class-definition version: version 9
// hosts fill in the host slots of the older table's copies.
struct EventHostCase {
  double version;
  standin::HostKind kind;
};

// ReaderTest already brings in the gtest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class ReaderEventsTest : public ReaderTest, public ::testing::WithParamInterface<EventHostCase> {
 protected:
  // Starts from the default options and replaces only the version and kind, so the cases differ in
  // nothing else.
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.version = GetParam().version;
    options.kind = GetParam().kind;
    return options;
  }
};

TEST_P(ReaderEventsTest, ErrorAndWarningReachTheProgram) {
  REALobject reader = NewReader();
  // A bad CRC in an ancillary chunk is a warning; a file that is no PNG an error.
  std::string png = PatternPNG(2, 2, false);
  pngtest::EncodeOptions o = Format(2, 2, 2, 8);
  o.hasGamma = true;
  o.fileGamma = 0.5;
  // Three samples a pixel, with a gAMA chunk written because hasGamma is set; that chunk is the
  // one to damage.
  std::string withGamma = MakePNG(o, [](uint32_t, uint32_t) { return std::vector<uint16_t>{1, 2, 3}; });
  for (const pngtest::Chunk& c : pngtest::Chunks(withGamma)) {
    // A chunk is a 4-byte length, a 4-byte type, the data and the CRC. With gAMA's 4 data bytes
    // this is c.offset + 12. XOR with a nonzero value is sure to change the byte, and the string
    // keeps its length, so the chunk offsets stay valid.
    if (c.type == "gAMA") withGamma[c.offset + 8 + c.length] ^= 0x55;  // first CRC byte
  }
  ASSERT_TRUE(OpenData(reader, withGamma));
  // The options still apply: the bad chunk costs one Warning and no Error.
  EXPECT_TRUE(Apply(reader));
  EXPECT_EQ(Messages(reader, "Warning").size(), 1u);
  EXPECT_TRUE(Messages(reader, "Error").empty());

  // A second reader, so that its events are not mixed with the Warning above.
  REALobject refused = NewReader();
  // The text is longer than the 8-byte PNG signature, so its content is what fails. OpenData
  // accepts it; the refusal comes from Apply.
  ASSERT_TRUE(OpenData(refused, "GIF89a, not a PNG at all"));
  EXPECT_FALSE(Apply(refused));
  std::vector<std::string> errors = Messages(refused, "Error");
  // Stops here unless there is exactly one Error, because the next lines read the first message
  // and the first event.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Not a PNG file");
  EXPECT_EQ(host().Events(refused)[0].encoding, kEncodingASCII);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ReaderEventsTest,
                         ::testing::Values(EventHostCase{2019.1, standin::HostKind::Desktop},
                                           EventHostCase{2011.0, standin::HostKind::Desktop},
                                           EventHostCase{2012.0, standin::HostKind::Console},
                                           EventHostCase{2013.04, standin::HostKind::Web}));

using ReaderClassEvents = BothAttachments<ReaderTest>;

TEST_P(ReaderClassEvents, WithoutHandlersFailuresStaySilent) {
  // False leaves the event handlers off. Apply must still report the failure through its result,
  // the only sign the program gets.
  REALobject reader = NewReader(false);
  ASSERT_TRUE(OpenData(reader, "not a PNG, but long enough"));
  EXPECT_FALSE(Apply(reader));
  EXPECT_TRUE(host().Events(reader).empty());
}

// The writer's entry: one banner of the linked libpng for every class.
TEST_F(ReaderTest, PNGLibVersionIsTheWritersEntry) {
  const standin::ClassInfo* reader = host().FindClass(kClass);
  const standin::ClassInfo* writer = host().FindClass("PNGWriterZUX");
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->sharedMethods.size(), 1u);
  // Comparing the function pointers shows that both classes share one entry, which equal text
  // alone would not prove.
  EXPECT_EQ(reader->sharedMethods[0].function, writer->sharedMethods[0].function);
  REALstring version = host().CallShared<REALstring>(kClass, kPNGLibVersion);
  ASSERT_NE(version, nullptr);
  EXPECT_NE(host().Bytes(version).find(PNG_LIBPNG_VER_STRING), std::string::npos);
  // The returned string belongs to the caller, and is released only after its bytes have been
  // searched.
  host().Release(version);
}

// A nil file, string or block is no error on the reader: the method gives
// false or nil, raises no exception and no event, and the reader goes on.
TEST_P(ReaderClassEvents, NilArgumentsRaiseNothing) {
  struct Case {
    const char* name;
    bool applied;                          // on a reader with a PNG open and its options applied
    std::function<bool(REALobject)> call;  // true: the neutral result
  };
  // Typed nils, so that each call passes an argument of the type its declaration names; a bare
  // nullptr has a type of its own.
  const REALfolderItem noFile = nullptr;
  const REALstring noData = nullptr;
  const REALmemoryBlock noBlock = nullptr;
  const Case cases[] = {
      {"OpenSpecialData", false,
       [&](REALobject r) { return !host().Call<bool>(r, kOpenSpecialData, noData); }},
      {"OpenFile", false, [&](REALobject r) { return !host().Call<bool>(r, kOpenFile, noFile); }},
      {"OpenData", false, [&](REALobject r) { return !host().Call<bool>(r, kOpenData, noData); }},
      {"Open", false, [&](REALobject r) { return !host().Call<bool>(r, kOpen, noFile, noData); }},
      {"ReadRow", true, [&](REALobject r) { return !host().Call<bool>(r, kReadRow, noBlock); }},
      {"ReadRowMaskOnly", true,
       [&](REALobject r) { return !host().Call<bool>(r, kReadRowMaskOnly, noBlock); }},
      {"ReadRowAlphaOnly", true,
       [&](REALobject r) { return !host().Call<bool>(r, kReadRowAlphaOnly, noBlock); }},
  };
  const std::string png = PatternPNG(3, 2, true);
  for (const Case& c : cases) {
    REALobject reader = c.applied ? Applied(png) : NewReader();
    EXPECT_TRUE(c.call(reader)) << c.name;
    EXPECT_TRUE(host().TakeExceptions().empty()) << c.name;
    EXPECT_TRUE(host().Events(reader).empty()) << c.name;
    // The reader is as it was: a row still reads, or a source still opens.
    if (c.applied) {
      // Three RGBA pixels of 4 bytes each make a row of 12 bytes.
      EXPECT_EQ(ReadRowInto(reader, kReadRow, 12).size(), 12u) << c.name;
    } else {
      // The refused call must not leave a source half set; after it the same reader opens and
      // applies a real PNG.
      EXPECT_EQ(host().GetString(reader, "SourceData"), nullptr) << c.name;
      EXPECT_EQ(host().GetObject(reader, "SourceFile"), nullptr) << c.name;
      EXPECT_TRUE(OpenData(reader, png)) << c.name;
      EXPECT_TRUE(Apply(reader)) << c.name;
    }
  }
}

// Supplies the parameters for both TEST_P tests on this alias, the silent failures and the nil
// arguments; without an instantiation gtest would run neither body.
INSTANTIATE_BOTH_ATTACHMENTS(ReaderClassEvents);

}  // namespace
