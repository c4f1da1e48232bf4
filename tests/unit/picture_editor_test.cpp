/*
 * Checks the picture editor, which locks a host picture, finds its pixel layout and walks its
 * pixels with a cursor. GetPictureEditor takes a reference and the lock; pixels then pass through
 * SetRow, NextRow, SetPixel and GetPixel; RenderPictureWriter, the next GetPictureEditor or the
 * end of the editor's scope lets go again. The tests follow that cycle by the host's lock state,
 * reference counts and cache clears, and compare pixels both through the editor and directly
 * through the host. The last group covers desktop pictures that refuse the lock, which can be read
 * through a drawn copy but not written.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "picture/editor.h"
#include "picture_host_test.h"
#include "picture_spy.h"
#include "picture_util.h"
#include "platform/os.h"

using picture_util::Rgba;
using standin::HostKind;

namespace {

// Writes rgba through the editor's cursor, row by row as the codec does.
void WriteThrough(PictureEditor& editor, const Rgba& rgba) {
  // SetRow is called for row 0 only; later rows are reached by NextRow, so a wrong step from one
  // row to the next shows up in the pixels. SetPixel moves the cursor on by itself, which is why x
  // is not passed.
  for (int32_t y = 0; y < editor.height; ++y) {
    if (y == 0) {
      editor.SetRow(0);
    } else {
      editor.NextRow();
    }
    for (int32_t x = 0; x < editor.width; ++x) {
      // Four bytes per pixel, rows packed without padding: with a width of 5, pixel x = 2 in row 1
      // starts at (1 * 5 + 2) * 4 = 28. The alpha at p[3] is not written, as SetPixel takes three
      // channels.
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * editor.width + x) * 4];
      editor.SetPixel(p[0], p[1], p[2]);
    }
  }
}

// Reads the picture through the cursor, alpha 255.
Rgba ReadThrough(PictureEditor& editor) {
  Rgba out;
  for (int32_t y = 0; y < editor.height; ++y) {
    editor.SetRow(y);
    for (int32_t x = 0; x < editor.width; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      editor.GetPixel(r, g, b);
      // GetPixel gives no alpha, so 255 is filled in to make the result comparable with a pattern
      // that went through Opaque.
      out.insert(out.end(), {r, g, b, 255});
    }
  }
  return out;
}

// The state an editor must have when it holds nothing: after a render, after a refusal and after a
// nil picture.
void ExpectEmpty(const PictureEditor& editor) {
  EXPECT_EQ(editor.picture, nullptr);
  EXPECT_FALSE(editor.descriptionLocked);
  EXPECT_EQ(editor.cursor, nullptr);
}

}  // namespace

// ---- Pixel formats: every layout a host hands out, written and read back.

struct FormatCase {
  HostKind kind;
  uint32_t alphaInfo;  // desktop pictures only: the bitmap info, byte order included
  bool hasAlpha;
  PixelFormat format;  // expected pixelFormat (unused for a refused picture)
};

// Builds a test name from the kind, the decimal info and the alpha flag. For instance, 0x2000 | 1
// with alpha ends in "_Info8193_Alpha". GoogleTest accepts only letters, digits and underscores
// here, and the names must be unique within a suite, so two cases must not agree in all three
// parts.
std::string FormatText(const FormatCase& c) {
  return std::string(KindName(c.kind)) + "_Info" + std::to_string(c.alphaInfo) +
         (c.hasAlpha ? "_Alpha" : "_NoAlpha");
}
std::string FormatName(const ::testing::TestParamInfo<FormatCase>& info) { return FormatText(info.param); }
// GoogleTest finds this by argument-dependent lookup and prints the case as text in its messages
// instead of as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << FormatText(c); }

class PictureFormatTest : public PictureHostTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam().kind;
    // Lets NewPicture be given a bitmap info and an alpha flag for the desktop cases, on which the
    // expected format depends.
    options.desktopPictures = standin::DesktopPictures::CoreGraphics;
    return options;
  }
};

TEST_P(PictureFormatTest, WrittenPixelsReadBackThroughEditorAndHost) {
  const FormatCase& c = GetParam();
  const int w = 5, h = 3;
  REALpicture picture = host().NewPicture(w, h, c.alphaInfo, c.hasAlpha);
  ASSERT_NE(picture, nullptr);
  Rgba pattern = picture_util::Opaque(picture_util::TestPattern(w, h));

  {
    // The writer has its own scope so that it is gone before the host's pixels are read and the
    // reader takes its lock.
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(picture, false, true));
    EXPECT_TRUE(host().IsLocked(picture));
    EXPECT_EQ(writer.pixelFormat, c.format);
    EXPECT_EQ(writer.bytesPerPixel, 4);
    EXPECT_EQ(writer.width, w);
    EXPECT_EQ(writer.height, h);
    EXPECT_EQ(writer.row, 0);
    EXPECT_EQ(writer.cursor, writer.base);
    // One reference is the test's and one the editor's. Rendering hands the editor's over to the
    // caller, so the count stays at 2 until rendered is released.
    EXPECT_EQ(host().RefCount(picture), 2);
    WriteThrough(writer, pattern);

    REALpicture rendered = writer.RenderPictureWriter();
    EXPECT_EQ(rendered, picture);
    ExpectEmpty(writer);
    EXPECT_FALSE(host().IsLocked(picture));
    EXPECT_EQ(host().RefCount(picture), 2);  // the test's and the rendered one
    // Once before the unlock, once after it.
    EXPECT_EQ(host().ClearCacheCount(picture), 2);
    host().Release(rendered);
  }

  // Read through the host and not through the editor, so that a layout mistaken in the same way by
  // SetPixel and GetPixel cannot cancel itself out.
  EXPECT_EQ(picture_util::FirstDifference(pattern, picture_util::ReadRgba(host(), picture), w), "");
  // libgd's opaque pixels have alpha 0; every other layout's fourth byte is 255.
  const uint8_t fourth = c.kind == HostKind::Desktop ? 255 : 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(host().FourthByte(picture, x, y), fourth) << x << "," << y;
  }

  {
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(picture, true, false));
    EXPECT_EQ(reader.picture, picture);  // no copy: the picture itself
    EXPECT_EQ(picture_util::FirstDifference(pattern, ReadThrough(reader), w), "");
  }
  // The reader's scope has ended without a render, so its reference and its lock must both have
  // been given back.
  EXPECT_FALSE(host().IsLocked(picture));
  EXPECT_EQ(host().RefCount(picture), 1);
  EXPECT_EQ(host().ClearCacheCount(picture), 2);  // reading leaves the cache alone

  EXPECT_EQ(CurrentPictureHost().desktop != 0, c.kind == HostKind::Desktop);
  EXPECT_EQ(CurrentPictureHost().console != 0, c.kind != HostKind::Desktop);
  host().Release(picture);
}

// Inherits the host options and the parameter type, but is a suite of its own: the tests of
// PictureFormatTest are not run with its cases.
class PictureRefusedFormatTest : public PictureFormatTest {};

// A picture with alpha whose context is not premultiplied would lose its
// alpha on the way through the cursor.
TEST_P(PictureRefusedFormatTest, RefusedAndUnlocked) {
  const FormatCase& c = GetParam();
  REALpicture picture = host().NewPicture(4, 2, c.alphaInfo, c.hasAlpha);
  ASSERT_NE(picture, nullptr);
  // Tries writing only (0, then !0 = 1) and reading only (1, then 0), since the refusal must not
  // depend on the direction.
  for (signed char reading : {0, 1}) {
    PictureEditor editor;
    EXPECT_FALSE(editor.GetPictureEditor(picture, reading, !reading));
    ExpectEmpty(editor);
    EXPECT_FALSE(host().IsLocked(picture));
    EXPECT_EQ(host().RefCount(picture), 1);
  }
  EXPECT_TRUE(CurrentPictureHost().desktop);  // the lock itself succeeded
  host().Release(picture);
}

// libgd's native int 0xAARRGGBB, as this machine stores it.
const PixelFormat kGd = kBigEndian ? PixelFormat::GdArgb : PixelFormat::GdBgra;

// Code 2 shows how the order bits work: alone or with 0x4000 it is ArgbPremultiplied, and with
// 0x2000 the four bytes are reversed to BgraPremultiplied. The cases with alpha on a desktop use
// codes 1 and 2, the premultiplied ones; on console and web hosts the format is kGd with or
// without alpha.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PictureFormatTest,
    ::testing::Values(FormatCase{HostKind::Desktop, 1, false, PixelFormat::RgbaPremultiplied},
                      FormatCase{HostKind::Desktop, 2, false, PixelFormat::ArgbPremultiplied},
                      FormatCase{HostKind::Desktop, 3, false, PixelFormat::RgbaStraight},
                      FormatCase{HostKind::Desktop, 4, false, PixelFormat::ArgbStraight},
                      FormatCase{HostKind::Desktop, 5, false, PixelFormat::Rgbx},
                      FormatCase{HostKind::Desktop, 6, false, PixelFormat::Xrgb},
                      FormatCase{HostKind::Desktop, 1, true, PixelFormat::RgbaPremultiplied},
                      FormatCase{HostKind::Desktop, 2, true, PixelFormat::ArgbPremultiplied},
                      // 32-bit big-endian is the default order; 32-bit little-endian
                      // reverses the bytes, which the code carries.
                      FormatCase{HostKind::Desktop, 0x4000 | 1, false, PixelFormat::RgbaPremultiplied},
                      FormatCase{HostKind::Desktop, 0x4000 | 6, false, PixelFormat::Xrgb},
                      FormatCase{HostKind::Desktop, 0x4000 | 2, true, PixelFormat::ArgbPremultiplied},
                      FormatCase{HostKind::Desktop, 0x2000 | 1, false, PixelFormat::AbgrPremultiplied},
                      FormatCase{HostKind::Desktop, 0x2000 | 2, false, PixelFormat::BgraPremultiplied},
                      FormatCase{HostKind::Desktop, 0x2000 | 3, false, PixelFormat::AbgrStraight},
                      FormatCase{HostKind::Desktop, 0x2000 | 4, false, PixelFormat::BgraStraight},
                      FormatCase{HostKind::Desktop, 0x2000 | 5, false, PixelFormat::Xbgr},
                      FormatCase{HostKind::Desktop, 0x2000 | 6, false, PixelFormat::Bgrx},
                      FormatCase{HostKind::Desktop, 0x2000 | 1, true, PixelFormat::AbgrPremultiplied},
                      FormatCase{HostKind::Desktop, 0x2000 | 2, true, PixelFormat::BgraPremultiplied},
                      FormatCase{HostKind::Console, 0, false, kGd},
                      FormatCase{HostKind::Console, 0, true, kGd}, FormatCase{HostKind::Web, 0, false, kGd},
                      FormatCase{HostKind::Web, 0, true, kGd}),
    FormatName);

// The format in these cases is only a filler, because a refused picture has none to compare. What
// matters is the alpha flag: the same codes without alpha are accepted in the list above.
INSTANTIATE_TEST_SUITE_P(Layouts, PictureRefusedFormatTest,
                         ::testing::Values(FormatCase{HostKind::Desktop, 3, true, PixelFormat::Rgbx},
                                           FormatCase{HostKind::Desktop, 4, true, PixelFormat::Rgbx},
                                           FormatCase{HostKind::Desktop, 5, true, PixelFormat::Rgbx},
                                           FormatCase{HostKind::Desktop, 6, true, PixelFormat::Rgbx},
                                           FormatCase{HostKind::Desktop, 0x2000 | 3, true, PixelFormat::Rgbx},
                                           FormatCase{HostKind::Desktop, 0x2000 | 6, true,
                                                      PixelFormat::Rgbx}),
                         FormatName);

// ---- Cursor and lifecycle

// Pictures whose alpha-info layouts tell what the editor accepts.
class PictureEditorTest : public PictureHostTest {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.desktopPictures = standin::DesktopPictures::CoreGraphics;
    return options;
  }
};

TEST_F(PictureEditorTest, NilPictureGivesFalseAndEmptyEditor) {
  PictureReader reader;
  EXPECT_FALSE(reader.GetPictureEditor(nullptr, true, false));
  ExpectEmpty(reader);
  // Rendering after a failed GetPictureEditor must be harmless too, and gives nil instead of a
  // picture.
  EXPECT_EQ(reader.RenderPictureWriter(), nullptr);
}

TEST_F(PictureEditorTest, RenderOnEmptyEditorGivesNil) {
  PictureWriter writer;
  EXPECT_EQ(writer.RenderPictureWriter(), nullptr);
  // The same writer is used on after its empty render, which must not have spoiled it for a real
  // picture.
  REALpicture picture = host().NewPicture(2, 2);
  ASSERT_TRUE(writer.GetPictureEditor(picture, false, true));
  REALpicture rendered = writer.RenderPictureWriter();
  EXPECT_EQ(rendered, picture);
  EXPECT_EQ(writer.RenderPictureWriter(), nullptr);  // released by the first
  host().Release(rendered);
  host().Release(picture);
}

// Locking a second picture first lets go of the first completely.
TEST_F(PictureEditorTest, SecondPictureReleasesFirst) {
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "reading");
    // The two sizes differ, 3 x 3 and 2 x 4, so a width or height left over from the first picture
    // would be noticed.
    REALpicture first = host().NewPicture(3, 3);
    REALpicture second = host().NewPicture(2, 4);
    {
      PictureEditor editor;
      ASSERT_TRUE(editor.GetPictureEditor(first, !writing, writing));
      ASSERT_TRUE(editor.GetPictureEditor(second, !writing, writing));
      EXPECT_FALSE(host().IsLocked(first));
      EXPECT_EQ(host().RefCount(first), 1);
      // Letting go without a render clears a written picture's cache once, whereas
      // RenderPictureWriter clears it twice. A picture that was only read is not cleared.
      EXPECT_EQ(host().ClearCacheCount(first), writing ? 1 : 0);
      EXPECT_TRUE(host().IsLocked(second));
      EXPECT_EQ(editor.picture, second);
      EXPECT_EQ(editor.width, 2);
      EXPECT_EQ(editor.height, 4);
      // The second picture is still locked here, so its own clear is yet to come. It is counted
      // after the scope has ended.
      EXPECT_EQ(host().ClearCacheCount(second), 0);
    }
    EXPECT_FALSE(host().IsLocked(second));
    EXPECT_EQ(host().RefCount(second), 1);
    EXPECT_EQ(host().ClearCacheCount(second), writing ? 1 : 0);
    host().Release(first);
    host().Release(second);
  }
}

// A refused second picture still releases the first, and the editor is empty.
TEST_F(PictureEditorTest, RefusedSecondPictureLeavesEditorEmpty) {
  REALpicture first = host().NewPicture(3, 3);
  // Info 4 with alpha is one of the refused layouts: the picture can be made and locked, but the
  // editor does not accept it.
  REALpicture refused = host().NewPicture(3, 3, 4, true);
  PictureWriter writer;
  ASSERT_TRUE(writer.GetPictureEditor(first, false, true));
  EXPECT_FALSE(writer.GetPictureEditor(refused, false, true));
  ExpectEmpty(writer);
  EXPECT_FALSE(host().IsLocked(first));
  EXPECT_EQ(host().RefCount(first), 1);
  // Nothing was written to the refused picture, so its cache must be left alone even though the
  // editor was opened for writing.
  EXPECT_EQ(host().ClearCacheCount(refused), 0);
  host().Release(first);
  host().Release(refused);
}

class PictureCursorTest : public PictureHostTest, public ::testing::WithParamInterface<HostKind> {
 protected:
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.kind = GetParam();
    return options;
  }
};

TEST_P(PictureCursorTest, NextRowAfterLastRowIsBackOnRowZero) {
  REALpicture picture = host().NewPicture(3, 2);
  {
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(picture, true, false));
    uint8_t* first = reader.cursor;
    reader.NextRow();
    EXPECT_EQ(reader.row, 1);
    EXPECT_NE(reader.cursor, first);
    // The picture has two rows, so the step from row 1 leads back to row 0 and not to memory past
    // the raster.
    reader.NextRow();
    EXPECT_EQ(reader.cursor, first);
    // Moves off row 0 first. Otherwise the check after SetRow(7) would also pass if that call did
    // nothing; a row outside 0 to 1 must bring the cursor back to row 0.
    reader.SetRow(1);
    reader.SetRow(7);
    EXPECT_EQ(reader.cursor, first);
  }
  host().Release(picture);
}

// Host rasters are found row by row through the row table, which the
// stand-in host fills with separate allocations.
TEST_P(PictureCursorTest, RowsAreAddressedAsTheHostLaysThemOut) {
  const int w = 4, h = 3;
  REALpicture picture = host().NewPicture(w, h);
  {
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(picture, false, true));
    if (GetParam() == HostKind::Desktop) {
      // A desktop row may be longer than its pixels, so 4 * 4 = 16 bytes is only the lower bound.
      // Code that walks the rows has to use rowBytes and not the width.
      EXPECT_GE(writer.rowBytes, w * 4);
      EXPECT_EQ(writer.rowTable, nullptr);
    } else {
      EXPECT_EQ(writer.rowBytes, w * 4);
      ASSERT_NE(writer.rowTable, nullptr);
      bool contiguous = true;
      for (int y = 1; y < h; ++y) {
        contiguous = contiguous && writer.rowTable[y] == writer.rowTable[y - 1] + writer.rowBytes;
      }
      EXPECT_FALSE(contiguous) << "the host should make rows non-contiguous";
      for (int y = 0; y < h; ++y) {
        writer.SetRow(y);
        EXPECT_EQ(writer.cursor, writer.rowTable[y]);
      }
    }
    // One distinct pixel at the start of each row.
    for (int y = 0; y < h; ++y) {
      // Row 2, for example, gets 12, 22, 32. The values differ by row and by channel, so a swapped
      // row or channel cannot pass.
      writer.SetRow(y);
      writer.SetPixel(static_cast<uint8_t>(10 + y), static_cast<uint8_t>(20 + y),
                      static_cast<uint8_t>(30 + y));
    }
  }
  for (int y = 0; y < h; ++y) {
    // The host reads the pixels by its own addressing, after the writer has let go, so an error in
    // the editor's rows is not repeated here.
    standin::Pixel p = host().GetPixel(picture, 0, y);
    EXPECT_EQ(p.red, 10 + y);
    EXPECT_EQ(p.green, 20 + y);
    EXPECT_EQ(p.blue, 30 + y);
  }
  host().Release(picture);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PictureCursorTest,
                         ::testing::Values(HostKind::Desktop, HostKind::Console, HostKind::Web),
                         HostKindName);

// ---- The drawn copy of a desktop picture that cannot be locked

TEST_F(PictureEditorTest, UnlockablePictureIsReadThroughACopy) {
  const int w = 6, h = 4;
  Rgba pattern = picture_util::Opaque(picture_util::TestPattern(w, h, 40));
  REALpicture picture = picture_util::NewPictureFromRgba(host(), pattern, w, h);
  // Refused only after the pattern is in, so that the picture has content that the copy can be
  // compared with.
  host().RefuseLock(picture);
  {
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(picture, true, false));
    EXPECT_NE(reader.picture, picture);
    EXPECT_NE(reader.picture, nullptr);
    EXPECT_FALSE(host().IsLocked(picture));
    // The editor holds its copy and not the original, whose only reference is still the test's.
    EXPECT_EQ(host().RefCount(picture), 1);
    EXPECT_EQ(host().RefCount(reader.picture), 1);  // the copy: the editor's only
    EXPECT_EQ(reader.width, w);
    EXPECT_EQ(reader.height, h);
    EXPECT_EQ(picture_util::FirstDifference(pattern, ReadThrough(reader), w), "");
  }
  // Drawing from the original does not change it, so its cache is not cleared.
  EXPECT_EQ(host().ClearCacheCount(picture), 0);
  host().Release(picture);
}

// Writing into a copy would be lost, and a copy would lose the alpha.
TEST_F(PictureEditorTest, NoCopyForWritingOrForAlpha) {
  struct Case {
    const char* name;
    bool hasAlpha;
    signed char reading, writing;
  };
  for (const Case& c :
       {Case{"writing", false, 0, 1}, Case{"reading and writing", false, 1, 1}, Case{"alpha", true, 1, 0}}) {
    SCOPED_TRACE(c.name);
    // Info 1 is accepted with and without alpha when the picture can be locked, so the refusal
    // here comes from the lock and not from the layout.
    REALpicture picture = host().NewPicture(3, 3, 1, c.hasAlpha);
    host().RefuseLock(picture);
    // Taken after the picture itself was made, so that a difference later on could only come from
    // the editor.
    int before = host().AllocationCount();
    PictureEditor editor;
    EXPECT_FALSE(editor.GetPictureEditor(picture, c.reading, c.writing));
    ExpectEmpty(editor);
    EXPECT_EQ(host().AllocationCount(), before);  // no copy was made
    EXPECT_FALSE(host().IsLocked(picture));
    EXPECT_EQ(host().RefCount(picture), 1);
    host().Release(picture);
  }
}

// Without DrawPicture, and without a raw copy between desktop pictures, the
// copy would stay blank: better no editor than a blank picture read as this
// one.
TEST_F(PictureEditorTest, BlankCopyIsNoCopy) {
  // Takes away the only way to fill the copy. The test expects a refusal although a new picture
  // could still be allocated.
  host().DisableEntry(kDrawPictureDeclaration);
  REALpicture picture =
      picture_util::NewPictureFromRgba(host(), picture_util::Opaque(picture_util::TestPattern(3, 3)), 3, 3);
  host().RefuseLock(picture);
  PictureReader reader;
  EXPECT_FALSE(reader.GetPictureEditor(picture, true, false));
  ExpectEmpty(reader);
  EXPECT_FALSE(host().IsLocked(picture));
  EXPECT_EQ(host().RefCount(picture), 1);
  host().Release(picture);
}

TEST_F(PictureEditorTest, CopyFailsWhenNoPictureCanBeMade) {
  REALpicture picture = host().NewPicture(3, 3);
  host().RefuseLock(picture);
  // Set after the picture was made, so the first allocation to fail is the one for the copy. The 0
  // further down ends the failure again.
  host().FailAllocationAt(1);
  PictureReader reader;
  EXPECT_FALSE(reader.GetPictureEditor(picture, true, false));
  ExpectEmpty(reader);
  host().FailAllocationAt(0);
  host().Release(picture);
}

// A copy that cannot be locked either is not copied again: one copy at most.
TEST_F(PictureEditorTest, OneCopyAtMost) {
  // The spy and its settings are put in place inside the separate process, so they do not reach
  // the other tests. The host is finished there too, at the end of the body.
  RunInFreshProcess([this] {
    picture_spy::Install(host());
    // The test's own picture is refused by RefuseLock; this setting makes the copy fail to lock as
    // well.
    picture_spy::Spy().refuseNewPictureLocks = true;
    REALpicture picture = host().NewPicture(3, 3);
    host().RefuseLock(picture);
    {
      PictureReader reader;
      EXPECT_FALSE(reader.GetPictureEditor(picture, true, false));
      ExpectEmpty(reader);
    }
    // The one new picture is the copy. An editor that tried to copy the unlockable copy in turn
    // would raise this count, and might never end.
    EXPECT_EQ(picture_spy::Spy().newPictures, 1);
    EXPECT_FALSE(host().IsLocked(picture));
    host().Release(picture);
    FinishHost();
  });
}
