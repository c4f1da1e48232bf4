// The texts of libpng that the plugin matches in libpng's warnings and
// errors, or raises itself in libpng's words: each is produced here by the
// linked libpng and compared exactly, so that a libpng that words one
// otherwise fails this test instead of a limit silently going unseen.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apng_fixture.h"
#include "host/messages.h"
#include "icc_profile.h"
#include "png_chunks.h"
#include "png_encode.h"
#include "temp_folder.h"

namespace {

// What one read through libpng said: its warnings, then its error ("" when
// it ran through).
struct Said {
  std::vector<std::string> warnings;
  std::string error;
};

struct Source {
  const std::string* bytes;
  size_t at;
};

void ReadFromString(png_structp png, png_bytep out, size_t length) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < length) png_error(png, "the test's source ran out");
  memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

void OnError(png_structp png, png_const_charp message) {
  static_cast<Said*>(png_get_error_ptr(png))->error = message;
  longjmp(png_jmpbuf(png), 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  static_cast<Said*>(png_get_error_ptr(png))->warnings.push_back(message);
}

// png_read_info and the image of the PNG, after setup(png) has set limits.
// file: through libpng's own stream reader. Nothing with a destructor lives
// in the frame that longjmp leaves: the row buffer is the caller's.
template <typename Setup>
void ReadInto(Said& said, Source& source, FILE* stream, Setup& setup, png_bytep row, size_t rowBytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &said, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    if (stream) {
      png_init_io(png, stream);
    } else {
      png_set_read_fn(png, &source, ReadFromString);
    }
    setup(png);
    png_read_info(png, info);
    if (png_get_rowbytes(png, info) > rowBytes) png_error(png, "the test's row buffer is too small");
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, row, nullptr);
    png_read_end(png, info);
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

template <typename Setup>
Said Read(const std::string& bytes, Setup setup, bool file = false) {
  Said said;
  Source source{&bytes, 0};
  FILE* stream = nullptr;
  if (file) {
    stream = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), stream);
    rewind(stream);
  }
  std::vector<png_byte> row(4096);
  ReadInto(said, source, stream, setup, row.data(), row.size());
  if (stream) fclose(stream);
  return said;
}

// A 2 x 2 RGB image with these chunks after IHDR.
std::string ImageWith(const std::string& chunks) {
  pngtest::EncodeOptions o;
  o.width = 2;
  o.height = 2;
  std::string png = pngtest::EncodePNG(o, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  const size_t afterHeader = 8 + 12 + 13;
  return png.substr(0, afterHeader) + chunks + png.substr(afterHeader);
}

void KeepTexts(png_structp png) { png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, nullptr, 0); }

bool EndsWith(const std::string& text, const char* end) {
  const size_t n = strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// libpng drops a first frame's fcTL that is not the whole image with these,
// and then takes the default image for a hidden one.
TEST(LibpngTexts, AFirstFrameControlLibpngDrops) {
  const pngtest::ApngImage& image = pngtest::ApngFixtureNamed("single-frame").image;
  Said moved = Read(pngtest::ApngWithFirstFrameField(image, 8, 1), [](png_structp) {});
  EXPECT_EQ(moved.warnings, std::vector<std::string>{libpng_text::kFirstFrameOffset});
  Said narrow = Read(pngtest::ApngWithFirstFrameField(image, 0, image.width - 1), [](png_structp) {});
  EXPECT_EQ(narrow.warnings, std::vector<std::string>{libpng_text::kFirstFrameSize});
}

TEST(LibpngTexts, UserLimitsWarnThenRefuseTheHeader) {
  const std::string png = ImageWith("");
  Said wide = Read(png, [](png_structp p) { png_set_user_limits(p, 1, 100); });
  EXPECT_EQ(wide.warnings, std::vector<std::string>{libpng_text::kWidthOverLimit});
  EXPECT_EQ(wide.error, libpng_text::kInvalidHeader);
  Said tall = Read(png, [](png_structp p) { png_set_user_limits(p, 100, 1); });
  EXPECT_EQ(tall.warnings, std::vector<std::string>{libpng_text::kHeightOverLimit});
  EXPECT_EQ(tall.error, libpng_text::kInvalidHeader);
}

TEST(LibpngTexts, AChunkPastTheAllocationCapIsNamedInTheWarning) {
  const std::string text =
      pngtest::MakeChunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200, 'x'));
  Said said = Read(ImageWith(text), [](png_structp p) {
    KeepTexts(p);
    png_set_chunk_malloc_max(p, 100);
  });
  EXPECT_EQ(said.warnings, std::vector<std::string>{std::string("tEXt") + libpng_text::kChunkTooLarge});
  EXPECT_EQ(said.error, "");
}

TEST(LibpngTexts, InflatedTextAndProfilePastTheCapEndAsMatched) {
  const std::string zText = pngtest::MakeChunk(
      "zTXt", "Comment" + std::string(2, '\0') + pngtest::Deflated(std::string(5000, 'x')));
  Said text = Read(ImageWith(zText), [](png_structp p) {
    KeepTexts(p);
    png_set_chunk_malloc_max(p, 1000);
  });
  ASSERT_EQ(text.warnings.size(), 1u);
  EXPECT_EQ(text.warnings[0].substr(0, 4), "zTXt");
  EXPECT_TRUE(EndsWith(text.warnings[0], libpng_text::kTextTruncated)) << text.warnings[0];

  const std::string iCCP = pngtest::MakeChunk(
      "iCCP", "profile" + std::string(2, '\0') + pngtest::Deflated(pngtest::SmallIccProfile()));
  Said profile = Read(ImageWith(iCCP), [](png_structp p) { png_set_chunk_malloc_max(p, 200); });
  ASSERT_EQ(profile.warnings.size(), 1u);
  EXPECT_EQ(profile.warnings[0].substr(0, 4), "iCCP");
  EXPECT_TRUE(EndsWith(profile.warnings[0], libpng_text::kProfileTooLarge)) << profile.warnings[0];
}

TEST(LibpngTexts, LibpngsStreamReaderOnAShortFile) {
  const std::string png = ImageWith("");
  Said said = Read(
      png.substr(0, png.size() - 20), [](png_structp) {}, true);
  EXPECT_EQ(said.error, libpng_text::kReadError);
}

// One call of libpng on a write state (or on a read state with this
// allocator) under its own recovery point; what it said lands in said,
// which lives in the caller's frame.
template <typename Call>
void CallInto(Said& said, Call& call, png_malloc_ptr allocate) {
  png_structp png = allocate
                        ? png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &said, OnError, OnWarning, nullptr,
                                                   allocate, [](png_structp, png_voidp p) { free(p); })
                        : png_create_write_struct(PNG_LIBPNG_VER_STRING, &said, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) call(png, info);
  if (allocate) {
    png_destroy_read_struct(&png, &info, nullptr);
  } else {
    png_destroy_write_struct(&png, &info);
  }
}

// What the call said when libpng stopped it; "" when it ran through.
template <typename Call>
std::string ErrorOf(Call call, png_malloc_ptr allocate = nullptr) {
  Said said;
  CallInto(said, call, allocate);
  return said.error;
}

// Allocations after the first few fail: the states are made, png_malloc
// then answers null.
int gAllocations = 0;
png_voidp FailingAllocator(png_structp, png_alloc_size_t size) {
  return ++gAllocations > 2 ? nullptr : malloc(size);
}

TEST(LibpngTexts, WhatTheWriterRaisesInLibpngsWords) {
  EXPECT_EQ(ErrorOf([](png_structp p, png_infop i) {
              png_set_IHDR(p, i, 0, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                           PNG_FILTER_TYPE_BASE);
            }),
            libpng_text::kInvalidHeader);
  EXPECT_EQ(ErrorOf([](png_structp p, png_infop) { png_set_filter(p, PNG_FILTER_TYPE_BASE, 5); }),
            libpng_text::kUnknownFilter);
  // libpng's own stream writer on a stream that takes no bytes.
  const std::string folder = pngtest::MakeTempFolder("pngzux-libpng-texts");
  const std::string path = folder + "/empty.png";
  FILE* made = fopen(path.c_str(), "wb");
  ASSERT_NE(made, nullptr);
  fclose(made);
  static FILE* readOnly = nullptr;
  readOnly = fopen(path.c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(ErrorOf([](png_structp p, png_infop i) {
              png_init_io(p, readOnly);
              png_set_IHDR(p, i, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                           PNG_FILTER_TYPE_BASE);
              png_write_info(p, i);
            }),
            libpng_text::kWriteError);
  fclose(readOnly);
  pngtest::RemoveTree(folder);
  gAllocations = 0;
  EXPECT_EQ(ErrorOf([](png_structp p, png_infop) { png_malloc(p, 100); }, FailingAllocator),
            libpng_text::kOutOfMemory);
}

// The block above names the libpng it was checked with: the one linked, and
// the one the build pins.
TEST(LibpngTexts, CheckedWithTheLinkedAndPinnedLibpng) {
#if defined(PNGZUX_PINNED_LIBPNG)
  EXPECT_STREQ(PNGZUX_PINNED_LIBPNG, libpng_text::kCheckedWith);
  EXPECT_STREQ(png_get_libpng_ver(nullptr), libpng_text::kCheckedWith);
#else
  GTEST_SKIP() << "built with the system's libpng (PNGZUX_SYSTEM_LIBS): no pin to hold it to";
#endif
}

}  // namespace
