// The host reads these records in place, so their layout is the interface.
// Everywhere a record is measured in pointer-sized words; on i386 the byte
// offsets are exactly those of the classic 32-bit layout.
#include <gtest/gtest.h>

#include <cstddef>

#include "oneshot/picture_data.h"
#include "picture/gd_image.h"
#include "plugin/reader_class.h"
#include "pngzux/abi.h"
#include "records.h"
#include "standin.h"
#include "writer/writer.h"

namespace {

// 4 bytes on i386 and 8 on a 64-bit build, so one table serves both: word 7 is byte 28 or byte 56.
constexpr size_t kWord = sizeof(void*);
constexpr bool kI386 = sizeof(void*) == 4;

// One row of a table: where the compiler put a field, in bytes, beside where it is expected, in
// words.
struct Offset {
  const char* field;
  size_t offset;  // offsetof
  size_t word;    // expected, in words
};

// WORD(PNGWriter, bpc, 2) becomes {"PNGWriter.bpc", offsetof(PNGWriter, bpc), 2}. The field may be
// a path such as Reader.Mask, which offsetof follows into the nested member.
#define WORD(type, field, word) \
  Offset { #type "." #field, offsetof(type, field), word }

// EXPECT and not ASSERT, so one run lists every field that moved. A field inserted early in a
// record shifts those after it, and the first name reported points to the place.
void ExpectWords(const std::vector<Offset>& table) {
  for (const Offset& entry : table)
    EXPECT_EQ(entry.offset, entry.word * kWord) << entry.field << " is at byte " << entry.offset;
}

// Sizes are checked as well as offsets, because a field added at the end of a record moves no
// other field and would pass the offset table. The method, property, constant and event records
// are each two words longer than their older forms ending in 9, and the class definition is four
// words longer (29 against 25).
TEST(Layout, DeclarationRecordsInWords) {
  EXPECT_EQ(sizeof(REALclassDefinition), 29 * kWord);
  EXPECT_EQ(sizeof(REALmethodDefinition), 6 * kWord);
  EXPECT_EQ(sizeof(REALproperty), 12 * kWord);
  EXPECT_EQ(sizeof(REALconstant), 5 * kWord);
  EXPECT_EQ(sizeof(REALevent), 4 * kWord);
  EXPECT_EQ(sizeof(REALmoduleDefinition), 24 * kWord);
  EXPECT_EQ(sizeof(REALclassDefinition9), 25 * kWord);
  EXPECT_EQ(sizeof(REALmethodDefinition9), 4 * kWord);
  EXPECT_EQ(sizeof(REALproperty9), 10 * kWord);
  EXPECT_EQ(sizeof(REALconstant9), 3 * kWord);
  EXPECT_EQ(sizeof(REALevent9), 2 * kWord);
  ExpectWords({
      WORD(REALclassDefinition, name, 1),
      WORD(REALclassDefinition, dataSize, 3),
      WORD(REALclassDefinition, hostSlot, 4),
      WORD(REALclassDefinition, constructor, 5),
      WORD(REALclassDefinition, properties, 7),
      WORD(REALclassDefinition, methods, 9),
      WORD(REALclassDefinition, events, 11),
      WORD(REALclassDefinition, reserved16, 16),
      WORD(REALclassDefinition, constants, 18),
      WORD(REALclassDefinition, flags, 20),
      WORD(REALclassDefinition, sharedProperties, 21),
      WORD(REALclassDefinition, sharedMethods, 23),
      WORD(REALclassDefinition9, constants, 18),
      WORD(REALclassDefinition9, flags, 20),
      WORD(REALclassDefinition9, sharedMethodCount, 24),
      WORD(REALmethodDefinition, declaration, 2),
      WORD(REALmethodDefinition, flags, 3),
      WORD(REALproperty, flags, 3),
      WORD(REALproperty, getter, 4),
      WORD(REALproperty, param, 6),
      WORD(REALconstant, flags, 2),
      WORD(REALevent, hostSlot, 1),
      WORD(REALmoduleDefinition, methodCount, 3),
      WORD(REALarrayRecord, elements, 7),
  });
  EXPECT_EQ(sizeof(REALstringData), 5 * kWord);
}

// Counting in words also fixes the width of the fields: were Height a bare 4-byte integer followed
// directly by another, Width would sit at byte 4 on a 64-bit build, not at byte 8. Reader and
// Reader.InterlaceType share word 2, so InterlaceType must stay the first member of Reader.
TEST(Layout, StandardPropertiesInWords) {
  ExpectWords({
      WORD(PNGWriter, Height, 0),
      WORD(PNGWriter, Width, 1),
      WORD(PNGWriter, bpc, 2),
      WORD(PNGWriter, Type, 3),
      WORD(PNGWriter, Rowbytes, 4),
      WORD(PNGReaderInstance, SourceData, 0),
      WORD(PNGReaderInstance, SourceFile, 1),
      WORD(PNGReaderInstance, Reader, 2),
      WORD(PNGReaderInstance, Reader.InterlaceType, 2),
      WORD(PNGReaderInstance, Reader.ColorType, 3),
      WORD(PNGReaderInstance, Reader.BitDepth, 4),
      WORD(PNGReaderInstance, Reader.Interlacing, 5),
      WORD(PNGReaderInstance, Reader.Height, 6),
      WORD(PNGReaderInstance, Reader.Width, 7),
      WORD(PNGReaderInstance, Reader.Mask, 14),
      WORD(PNGReaderInstance, Reader.Pict, 15),
      WORD(PNGReaderInstance, Reader.SwapRB, 16),
      WORD(PNGPictureData, Mask, 0),
      WORD(PNGPictureData, Pict, 1),
      WORD(PNGPictureData, Width, 2),
      WORD(PNGPictureData, Height, 3),
  });
  // The two flags are bytes side by side.
  EXPECT_EQ(offsetof(PNGReaderInstance, Reader.AllowDamaged), offsetof(PNGReaderInstance, Reader.SwapRB) + 1);
}

// The offsets are written out as plain numbers, independent of kWord and of the word tables above.
// A change to a record has to be made in both places: Reader.Mask is word 14 there and byte 56
// here.
TEST(Layout, ClassicByteOffsetsOnI386) {
  // The check is made at run time, so the table still compiles on a 64-bit build, and a renamed
  // field is noticed there too.
  if (!kI386) GTEST_SKIP() << "byte offsets are those of the 32-bit build";
  struct Bytes {
    const char* field;
    size_t offset, expected;
  };
#define BYTES(type, field, expected) \
  Bytes { #type "." #field, offsetof(type, field), expected }
  const Bytes table[] = {
      BYTES(PNGWriter, Height, 0),
      BYTES(PNGWriter, Width, 4),
      BYTES(PNGWriter, bpc, 8),
      BYTES(PNGWriter, Type, 12),
      BYTES(PNGWriter, Rowbytes, 16),
      BYTES(PNGReaderInstance, SourceData, 0),
      BYTES(PNGReaderInstance, SourceFile, 4),
      BYTES(PNGReaderInstance, Reader, 8),
      BYTES(PNGReaderInstance, Reader.InterlaceType, 8),
      BYTES(PNGReaderInstance, Reader.ColorType, 12),
      BYTES(PNGReaderInstance, Reader.BitDepth, 16),
      BYTES(PNGReaderInstance, Reader.Interlacing, 20),
      BYTES(PNGReaderInstance, Reader.Height, 24),
      BYTES(PNGReaderInstance, Reader.Width, 28),
      BYTES(PNGReaderInstance, Reader.Mask, 56),
      BYTES(PNGReaderInstance, Reader.Pict, 60),
      BYTES(PNGReaderInstance, Reader.SwapRB, 64),
      BYTES(PNGReaderInstance, Reader.AllowDamaged, 65),
      BYTES(PNGPictureData, Mask, 0),
      BYTES(PNGPictureData, Pict, 4),
      BYTES(PNGPictureData, Width, 8),
      BYTES(PNGPictureData, Height, 12),
      BYTES(GdImage, sx, 4),
      BYTES(GdImage, sy, 8),
      BYTES(GdImage, trueColor, 7224),
      BYTES(GdImage, tpixels, 7228),
      BYTES(REALpictureDescription, data, 4),
      BYTES(REALpictureDescription, width, 8),
      BYTES(REALpictureDescription, height, 12),
  };
#undef BYTES
  for (const Bytes& entry : table) EXPECT_EQ(entry.offset, entry.expected) << entry.field;
  EXPECT_EQ(sizeof(REALpictureDescription), 24u);
}

// libgd's struct and the description as the host's 64-bit build lays them
// out, and the plugin's description against the stand-in's own.
TEST(Layout, PictureRecordsAtEachWidth) {
  // These records are not laid out in whole words, so they have their own numbers for each width.
  // sx and sy are 4 bytes apart in both, while tpixels follows trueColor by 4 bytes on i386 and by
  // 8 here, as a pointer has to start on a multiple of 8.
  if (!kI386) {
    EXPECT_EQ(offsetof(GdImage, sx), 8u);
    EXPECT_EQ(offsetof(GdImage, sy), 12u);
    EXPECT_EQ(offsetof(GdImage, trueColor), 7248u);
    EXPECT_EQ(offsetof(GdImage, tpixels), 7256u);
    EXPECT_EQ(sizeof(REALpictureDescription), 32u);
  }
  using Host = standin::records::PictureDescription;
  EXPECT_EQ(sizeof(REALpictureDescription), sizeof(Host));
  EXPECT_EQ(offsetof(REALpictureDescription, kind), offsetof(Host, kind));
  EXPECT_EQ(offsetof(REALpictureDescription, data), offsetof(Host, data));
  EXPECT_EQ(offsetof(REALpictureDescription, width), offsetof(Host, width));
  EXPECT_EQ(offsetof(REALpictureDescription, height), offsetof(Host, height));
}

// Rounds up to the next multiple of 16: 20 gives 35 / 16 = 2, so 32, while 32 gives 47 / 16 = 2
// and stays 32.
size_t RoundUp16(size_t size) { return (size + 15) / 16 * 16; }

// The size the host allocates is the record's size rounded up to 16, on
// every kind of declaration the host may be given.
class RegisteredSize : public ::testing::TestWithParam<double> {};

TEST_P(RegisteredSize, IsRecordSizeRoundedTo16) {
  standin::HostOptions options;
  options.version = GetParam();
  standin::Host host(options);
  // The classes are looked up in what the host recorded, so loading has to succeed first; ASSERT
  // ends the test otherwise.
  ASSERT_TRUE(host.Load());
  struct Expected {
    const char* className;
    size_t size;
  };
  for (const Expected& expected :
       {Expected{"PNGWriterZUX", sizeof(PNGWriter)}, Expected{"PNGReaderZUX", sizeof(PNGReaderInstance)},
        Expected{"PNGPictureZUX", sizeof(PNGPictureData)}}) {
    const standin::ClassInfo* info = host.FindClass(expected.className);
    // ASSERT stops here for a class that was not found, before info is dereferenced.
    ASSERT_NE(info, nullptr) << expected.className << " is not registered";
    // A size registered too small would let the plugin write past the memory the host allocates
    // for an instance, so a field added to a record has to be reflected in the registered size.
    EXPECT_EQ(static_cast<size_t>(info->dataSize), RoundUp16(expected.size)) << expected.className;
  }
  for (const std::string& problem : host.Finish()) ADD_FAILURE() << "host: " << problem;
}

// Class-definition versions 13 and 10 (current layout) and 9 (older layout).
INSTANTIATE_TEST_SUITE_P(HostVersions, RegisteredSize, ::testing::Values(2019.1, 2012.5, 2011.0));

}  // namespace
