// Pictures in every layout, locks, masks, Graphics and DrawPicture.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "bitmap_context.h"
#include "records.h"
#include "standin_test.h"

#include <gd.h>
#if !defined(_WIN32) && !defined(__APPLE__)
#include <cairo.h>
#endif

using standin::DesktopPictures;
using standin::Host;
using standin::HostKind;
using standin::HostOptions;
using standin::Pixel;
namespace records = standin::records;

namespace {

constexpr bool kLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

struct Layout {
  const char* name;
  HostKind kind;
  DesktopPictures desktop;
  uint32_t alphaInfo;  // CoreGraphics-style only: the bitmap info, byte order included
  // The kind passed to the lock call; Row1 also picks its branch by it.
  uint32_t lockKind;
  // Offsets inside a four-byte pixel. The offset not named here belongs to the fourth byte: with
  // 1, 2, 3 it is byte 0.
  int red, green, blue;  // byte positions in a pixel
};

class PictureLayouts : public ::testing::TestWithParam<Layout> {};

// A kind-8 picture's pixels and row length, as a plugin finds them: through
// CoreGraphics for a real context, from the stand-in's record otherwise.
standin::detail::BitmapContextView ContextView(DesktopPictures desktop, void* data) {
  standin::detail::BitmapContextView view;
  if (desktop == DesktopPictures::BitmapContext) {
    EXPECT_TRUE(standin::detail::ViewBitmapContext(data, &view));
    return view;
  }
  auto* context = static_cast<records::BitmapContext*>(data);
  EXPECT_EQ(context->magic, records::kBitmapContextMagic);
  view.data = context->data;
  view.bitsPerPixel = context->bitsPerPixel;
  view.width = context->width;
  view.height = context->height;
  view.bytesPerRow = context->bytesPerRow;
  view.bitmapInfo = context->bitmapInfo;
  return view;
}

// The first pixel of row 1 as the real library's record gives it.
uint8_t* Row1(const Layout& layout, const records::PictureDescription& d) {
  switch (layout.lockKind) {
    case records::kKindGdImage: {
      auto* image = static_cast<gdImagePtr>(d.data);
      EXPECT_EQ(image->pixels, nullptr);
      EXPECT_EQ(gdImageSX(image), 3);
      EXPECT_EQ(gdImageSY(image), 2);
      EXPECT_TRUE(gdImageTrueColor(image));
      EXPECT_EQ(gdImageTrueColorPixel(image, 2, 1), 0xFFFFFF);  // white, opaque
      EXPECT_NE(image->tpixels[1], image->tpixels[0] + 3);      // rows lie apart
      return reinterpret_cast<uint8_t*>(image->tpixels[1]);
    }
#if !defined(_WIN32) && !defined(__APPLE__)
    case records::kKindCairo: {
      cairo_surface_t* surface = cairo_get_target(static_cast<cairo_t*>(d.data));
      EXPECT_EQ(cairo_surface_get_type(surface), CAIRO_SURFACE_TYPE_IMAGE);
      EXPECT_EQ(cairo_image_surface_get_width(surface), 3);
      EXPECT_GT(cairo_image_surface_get_stride(surface), 3 * 4);  // padded rows
      return cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface);
    }
#endif
    case records::kKindDirect2D: return static_cast<uint8_t*>(d.data) + 3 * 4;
    default: {
      const standin::detail::BitmapContextView context = ContextView(layout.desktop, d.data);
      EXPECT_EQ(context.bitsPerPixel, 32u);
      EXPECT_EQ(context.width, 3u);
      EXPECT_EQ(context.height, 2u);
      EXPECT_EQ(context.bitmapInfo, layout.alphaInfo);
      EXPECT_GT(context.bytesPerRow, 3u * 4);  // padded rows
      return static_cast<uint8_t*>(context.data) + context.bytesPerRow;
    }
  }
}

// The plugin finds the pixels through the description alone.
TEST_P(PictureLayouts, LockedPixelsAreWhereTheLayoutSays) {
  const Layout& layout = GetParam();
  if (layout.desktop == DesktopPictures::Cairo && layout.kind == HostKind::Desktop &&
      !standin::kHasCairoPictures)
    GTEST_SKIP() << "cairo pictures (Linux desktop, kind 12) are not this target's";
  HostOptions options;
  options.kind = layout.kind;
  options.desktopPictures = layout.desktop;
  if (layout.alphaInfo) options.newPictureAlphaInfo = layout.alphaInfo;
  Host host(options);
  if (layout.desktop == DesktopPictures::BitmapContext && !standin::kHasBitmapContexts) {
    // No CoreGraphics: no picture, rather than something no plugin can read.
    EXPECT_EQ(Entry<newPictureProc>("newPicture")(3, 2, 32), nullptr);
    EXPECT_TRUE(host.Finish().empty());
    return;
  }
  REALpicture picture = Entry<newPictureProc>("newPicture")(3, 2, 32);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(host.GetPixel(picture, 2, 1).red, 255);  // new pictures are white
  EXPECT_EQ(host.GetPixel(picture, 2, 1).blue, 255);

  // The host's record, seen through the stand-in's own declaration of it.
  auto entry = Entry<REALLockPictureDescriptionProc>("REALLockPictureDescription");
  auto lock = [entry](REALpicture p, records::PictureDescription* d, uint32_t kind) {
    return entry(p, reinterpret_cast<REALpictureDescription*>(d), kind);
  };
  auto unlock = Entry<unlockPictureDescriptionProc>("unlockPictureDescription");
  records::PictureDescription description{};
  // Only the kind of this host locks.
  EXPECT_FALSE(lock(picture, &description, layout.lockKind == 10 ? 12 : 10));
  ASSERT_TRUE(lock(picture, &description, layout.lockKind));
  EXPECT_TRUE(host.IsLocked(picture));
  EXPECT_EQ(description.kind, layout.lockKind);
  EXPECT_EQ(description.width, 3);
  EXPECT_EQ(description.height, 2);
  uint8_t* row1 = Row1(layout, description);
  row1[4 + layout.red] = 10;
  row1[4 + layout.green] = 20;
  row1[4 + layout.blue] = 30;
  Pixel pixel = host.GetPixel(picture, 1, 1);
  EXPECT_EQ(pixel.red, 10);
  EXPECT_EQ(pixel.green, 20);
  EXPECT_EQ(pixel.blue, 30);
  host.SetPixel(picture, 0, 1, {1, 2, 3});
  EXPECT_EQ(row1[layout.red], 1);
  EXPECT_EQ(row1[layout.blue], 3);
  unlock(picture);
  EXPECT_FALSE(host.IsLocked(picture));

  RBInteger width = 0;
  RBBoolean alpha = true;
  EXPECT_TRUE(Entry<REALGetPropValueIntegerProc>("REALGetPropValueInteger")(picture, "Width", &width));
  EXPECT_EQ(width, 3);
  EXPECT_TRUE(Entry<REALGetPropValueBoolProc>("REALGetPropValueBool")(picture, "HasAlphaChannel", &alpha));
  EXPECT_FALSE(alpha);
  host.Release(picture);
  EXPECT_TRUE(host.Finish().empty());
}

constexpr int kWordRed = kLittle ? 2 : 1, kWordBlue = kLittle ? 0 : 3, kWordGreen = kLittle ? 1 : 2;
const auto CG = DesktopPictures::CoreGraphics;
const auto MacContext = DesktopPictures::BitmapContext;
INSTANTIATE_TEST_SUITE_P(
    AllLayouts, PictureLayouts,
    ::testing::Values(Layout{"CG1", HostKind::Desktop, CG, 1, 8, 0, 1, 2},
                      Layout{"CG2", HostKind::Desktop, CG, 2, 8, 1, 2, 3},
                      Layout{"CG3", HostKind::Desktop, CG, 3, 8, 0, 1, 2},
                      Layout{"CG4", HostKind::Desktop, CG, 4, 8, 1, 2, 3},
                      Layout{"CG5", HostKind::Desktop, CG, 5, 8, 0, 1, 2},
                      Layout{"CG6", HostKind::Desktop, CG, 6, 8, 1, 2, 3},
                      // 32-bit big-endian is the default order; 32-bit
                      // little-endian reverses the word's bytes, so that
                      // premultiplied first is B G R A in memory.
                      Layout{"CG2Big", HostKind::Desktop, CG, 0x4000 | 2, 8, 1, 2, 3},
                      Layout{"CG5Big", HostKind::Desktop, CG, 0x4000 | 5, 8, 0, 1, 2},
                      Layout{"CG1Little", HostKind::Desktop, CG, 0x2000 | 1, 8, 3, 2, 1},
                      Layout{"CG2Little", HostKind::Desktop, CG, 0x2000 | 2, 8, 2, 1, 0},
                      Layout{"CG3Little", HostKind::Desktop, CG, 0x2000 | 3, 8, 3, 2, 1},
                      Layout{"CG4Little", HostKind::Desktop, CG, 0x2000 | 4, 8, 2, 1, 0},
                      Layout{"CG5Little", HostKind::Desktop, CG, 0x2000 | 5, 8, 3, 2, 1},
                      Layout{"CG6Little", HostKind::Desktop, CG, 0x2000 | 6, 8, 2, 1, 0},
                      Layout{"Cairo", HostKind::Desktop, DesktopPictures::Cairo, 0, 12, kWordRed, kWordGreen,
                             kWordBlue},
                      Layout{"Direct2D", HostKind::Desktop, DesktopPictures::Direct2D, 0, 14, 2, 1, 0},
                      // A Mac host's own: none skip first, 32-bit little-endian
                      // (its alpha info from the options is not taken).
                      Layout{"MacContext", HostKind::Desktop, MacContext, 0x2000 | 6, 8, 2, 1, 0},
                      Layout{"Console", HostKind::Console, CG, 0, 10, kWordRed, kWordGreen, kWordBlue},
                      Layout{"Web", HostKind::Web, CG, 0, 10, kWordRed, kWordGreen, kWordBlue}),
    [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

// Rows in bulk keep the picture's own alpha straight, whatever the host
// stores (premultiplied, libgd's 7 bits); without an alpha channel they read
// opaque.
TEST(PictureRows, AlphaThroughEveryKind) {
  struct Case {
    HostKind kind;
    DesktopPictures desktop;
    uint32_t alphaInfo;
  };
  const uint8_t rgba[] = {200, 100, 50, 255, 200, 100, 50, 128, 9, 9, 9, 0};
  for (const Case& c : {Case{HostKind::Desktop, DesktopPictures::Cairo, 0},
                        Case{HostKind::Desktop, DesktopPictures::Direct2D, 0}, Case{HostKind::Desktop, CG, 1},
                        Case{HostKind::Console, CG, 0}}) {
    if (c.desktop == DesktopPictures::Cairo && !standin::kHasCairoPictures) continue;
    HostOptions options;
    options.kind = c.kind;
    options.desktopPictures = c.desktop;
    Host host(options);
    REALpicture alpha = host.NewPicture(3, 1, c.alphaInfo ? c.alphaInfo : 1, true);
    REALpicture opaque = host.NewPicture(3, 1);
    host.WriteRow(alpha, 0, rgba, 4);
    host.WriteRow(opaque, 0, rgba, 4);
    uint8_t out[12];
    host.ReadRow(alpha, 0, out, 4);
    EXPECT_EQ(out[3], 255);
    EXPECT_NEAR(out[7], 128, c.kind == HostKind::Console ? 1 : 0);
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[0], 200);
    EXPECT_NEAR(out[4], 200, 2);  // premultiplied by 128 and back
    host.ReadRow(opaque, 0, out, 4);
    EXPECT_EQ(out[7], 255);
    EXPECT_EQ(out[8], 9);
    host.Release(alpha);
    host.Release(opaque);
    EXPECT_TRUE(host.Finish().empty());
  }
}

TEST(PictureLocks, StrictCounting) {
  HostOptions options;
  options.version = 2011.0;
  options.desktopPictures = CG;
  Host host(options);
  auto lock = Entry<REALLockPictureDescriptionProc>("REALLockPictureDescription");
  auto unlock = Entry<unlockPictureDescriptionProc>("unlockPictureDescription");
  REALpicture picture = host.NewPicture(2, 2, 0, true);
  RBBoolean alpha = false;
  Entry<REALGetPropValueBoolProc>("REALGetPropValueBool")(picture, "HasAlphaChannel", &alpha);
  EXPECT_TRUE(alpha);
  REALpictureDescription description{};

  // A host before 2012.0 takes one unlock after a failed lock, no more.
  host.RefuseLock(picture);
  EXPECT_FALSE(lock(picture, &description, records::kKindCGBitmapContext));
  unlock(picture);
  EXPECT_TRUE(host.Problems().empty());
  unlock(picture);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "was not locked"));
  host.RefuseLock(picture, false);

  host.Options().version = 2012.0;
  EXPECT_FALSE(lock(picture, &description, records::kKindGdImage));
  unlock(picture);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "was not locked"));

  Entry<REALPictureClearCacheProc>("REALPictureClearCache")(picture);
  EXPECT_EQ(host.ClearCacheCount(picture), 1);

  REALpicture left = host.NewPicture(1, 1);
  ASSERT_TRUE(lock(left, &description, records::kKindCGBitmapContext));
  ASSERT_TRUE(lock(picture, &description, records::kKindCGBitmapContext));
  host.Release(picture);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "picture 2x2 released while locked"));
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(Mentions(problems, "picture 1x1 left locked"));
  EXPECT_TRUE(Mentions(problems, "leaked: picture 1x1"));
}

// Real contexts draw into the stand-in's own memory, so its canary still
// stands behind them.
TEST(PictureLocks, WritesPastTheLastRowAreFound) {
  for (DesktopPictures desktop : {CG, MacContext}) {
    if (desktop == MacContext && !standin::kHasBitmapContexts) continue;
    HostOptions options;
    options.desktopPictures = desktop;
    Host host(options);
    REALpicture picture = host.NewPicture(2, 2, 0, true);
    REALpictureDescription description{};
    ASSERT_TRUE(Entry<REALLockPictureDescriptionProc>("REALLockPictureDescription")(
        picture, &description, records::kKindCGBitmapContext));
    const standin::detail::BitmapContextView context = ContextView(desktop, description.data);
    static_cast<uint8_t*>(context.data)[context.bytesPerRow * 2] = 0;
    Entry<unlockPictureDescriptionProc>("unlockPictureDescription")(picture);
    host.Release(picture);
    EXPECT_TRUE(Mentions(host.Finish(), "written past the end of picture 2x2"));
  }
}

TEST(Pictures, NewPictureArguments) {
  Host host;
  auto make = Entry<newPictureProc>("newPicture");
  // A zero or negative side gives null quietly, whereas depth 24 below gives null and a problem as
  // well.
  EXPECT_EQ(make(0, 5, 32), nullptr);
  EXPECT_EQ(make(5, -1, 32), nullptr);
  EXPECT_TRUE(host.Problems().empty());
  EXPECT_EQ(make(5, 5, 24), nullptr);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "depth 24"));
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Pictures, MaskIsMadeOnceBlackAndHeldByItsPicture) {
  Host host;
  auto getMask = Entry<REALGetPictureMaskProc>("REALGetPictureMask");
  REALpicture picture = host.NewPicture(4, 3);
  // With false the call only looks for a mask and makes none, so a picture without one answers
  // null.
  EXPECT_EQ(getMask(picture, false), nullptr);
  REALpicture mask = getMask(picture, true);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(host.Width(mask), 4);
  EXPECT_EQ(host.Height(mask), 3);
  // A mask starts black where an ordinary new picture starts white.
  EXPECT_EQ(host.GetPixel(mask, 3, 2).red, 0);
  EXPECT_EQ(host.RefCount(mask), 2);  // the picture's and ours
  // The same mask comes back with one more reference, making three. MaskOf adds none.
  EXPECT_EQ(getMask(picture, true), mask);
  EXPECT_EQ(host.MaskOf(picture), mask);
  // Two releases give back the references from the two getMask calls, 3 down to 1. The last one is
  // the picture's, so the mask dies with the picture below.
  host.Release(mask);
  host.Release(mask);
  EXPECT_TRUE(host.Problems().empty());
  host.Release(picture);
  EXPECT_FALSE(host.IsAlive(mask));
  REALpicture kept = host.NewPicture(1, 1);
  // Makes the mask without handing a reference to the caller, so there is nothing here to release.
  host.MaskOf(kept, true);
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 1u);  // the mask is the picture's own
  EXPECT_TRUE(Mentions(problems, "leaked: picture 1x1"));
}

// A console picture's mask is a libgd image made black as a whole, every
// pixel opaque black and its canaries intact.
TEST(Pictures, ConsoleMaskIsBlackThroughout) {
  HostOptions options;
  options.kind = HostKind::Console;
  Host host(options);
  auto getMask = Entry<REALGetPictureMaskProc>("REALGetPictureMask");
  REALpicture picture = host.NewPicture(37, 5);
  REALpicture mask = getMask(picture, true);
  ASSERT_NE(mask, nullptr);
  int wrong = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) {
      Pixel p = host.GetPixel(mask, x, y);
      wrong += p.red != 0 || p.green != 0 || p.blue != 0 || host.FourthByte(mask, x, y) != 0;
    }
  EXPECT_EQ(wrong, 0);
  host.Release(mask);
  host.Release(picture);
  EXPECT_TRUE(host.Finish().empty());
}

// DrawPicture reads and writes each picture in its own layout, nearest
// neighbour when scaling.
TEST(Pictures, DrawPictureAcrossLayoutsAndScales) {
  Host host;
  // Source and destination get different alphaInfo values, so copying raw bytes from one to the
  // other would give wrong colours.
  REALpicture source = host.NewPicture(2, 2, 2);  // fourth byte first
  host.SetPixel(source, 0, 0, {10, 20, 30});
  host.SetPixel(source, 1, 0, {40, 50, 60});
  host.SetPixel(source, 0, 1, {70, 80, 90});
  host.SetPixel(source, 1, 1, {100, 110, 120});
  REALpicture destination = host.NewPicture(4, 4, 5);  // fourth byte last

  REALgraphics graphics = Entry<pluginPictureGraphicsGetterProc>("pluginPictureGraphicsGetter")(destination);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(host.RefCount(destination), 2);  // the graphics holds its picture
  auto load = Entry<REALLoadObjectMethodProc>("REALLoadObjectMethod");
  // The method is looked up by its full declaration and comes back as a plain function, called
  // with the graphics as its first argument.
  auto draw = reinterpret_cast<DrawPictureProc>(load(graphics, kDrawPictureDeclaration));
  ASSERT_NE(draw, nullptr);
  // The destination rectangle comes first, then the source rectangle. Going from 2x2 to 4x4, each
  // source pixel covers a 2x2 block: (1, 1) takes source (0, 0), (2, 1) takes (1, 0), (0, 2) takes
  // (0, 1) and (3, 3) takes (1, 1).
  draw(graphics, source, 0, 0, 4, 4, 0, 0, 2, 2);
  EXPECT_EQ(host.GetPixel(destination, 1, 1).green, 20);
  EXPECT_EQ(host.GetPixel(destination, 2, 1).red, 40);
  EXPECT_EQ(host.GetPixel(destination, 3, 3).blue, 120);
  EXPECT_EQ(host.GetPixel(destination, 0, 2).red, 70);
  // A 4x4 rectangle at (3, 3) has just one pixel inside the destination. That pixel held red 100
  // from the first draw and must now show source (0, 0), red 10.
  draw(graphics, source, 3, 3, 4, 4, 0, 0, -10000, -10000);  // clipped to the destination
  EXPECT_EQ(host.GetPixel(destination, 3, 3).red, 10);

  // A declaration that differs from the known one finds nothing and is reported. A disabled entry,
  // below, also gives null but without a problem, so a caller has to cope with null either way.
  EXPECT_EQ(load(graphics, "DrawPicture(Image as Picture, x as Integer, y as Integer)"), nullptr);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "has no method"));
  host.DisableEntry(kDrawPictureDeclaration);
  EXPECT_EQ(load(graphics, kDrawPictureDeclaration), nullptr);
  EXPECT_TRUE(host.Problems().empty());

  // The graphics gives up its reference to the destination, which takes the count from 2 back to
  // 1.
  host.Release(graphics);
  EXPECT_EQ(host.RefCount(destination), 1);
  host.Release(source);
  host.Release(destination);
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Pictures, DrawPictureBetweenHostRasters) {
  HostOptions options;
  options.kind = HostKind::Console;
  Host host(options);
  REALpicture source = host.NewPicture(2, 1);
  host.SetPixel(source, 1, 0, {1, 2, 3});
  REALpicture destination = host.NewPicture(2, 1);
  REALgraphics graphics = Entry<pluginPictureGraphicsGetterProc>("pluginPictureGraphicsGetter")(destination);
  auto draw = reinterpret_cast<DrawPictureProc>(
      Entry<REALLoadObjectMethodProc>("REALLoadObjectMethod")(graphics, kDrawPictureDeclaration));
  draw(graphics, source, 0, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(host.GetPixel(destination, 1, 0).blue, 3);
  // In libgd's terms 0 is opaque, so a drawn pixel must end with 0 here and not 255.
  EXPECT_EQ(host.FourthByte(destination, 1, 0), 0);
  host.Release(graphics);
  host.Release(source);
  host.Release(destination);
  EXPECT_TRUE(host.Finish().empty());
}

}  // namespace

namespace {

// Every layout the host makes, with and without an alpha channel.
struct RowHost {
  const char* name;
  HostKind kind;
  DesktopPictures desktop;
  uint32_t alphaInfo;  // CoreGraphics-style only; 0 otherwise
  bool premultiplied;  // colours stored premultiplied when there is alpha
  bool alphaByte;      // an alpha channel has a byte to live in
};
const RowHost kRowHosts[] = {{"cairo", HostKind::Desktop, DesktopPictures::Cairo, 0, true, true},
                             {"direct2d", HostKind::Desktop, DesktopPictures::Direct2D, 0, true, true},
                             {"cg1", HostKind::Desktop, CG, 1, true, true},
                             {"cg2", HostKind::Desktop, CG, 2, true, true},
                             {"cg3", HostKind::Desktop, CG, 3, false, true},
                             {"cg4", HostKind::Desktop, CG, 4, false, true},
                             {"cg5", HostKind::Desktop, CG, 5, false, false},
                             {"cg6", HostKind::Desktop, CG, 6, false, false},
                             {"console", HostKind::Console, CG, 0, false, true},
                             {"web", HostKind::Web, CG, 0, false, true}};

}  // namespace

// Whole rows in and out agree, pixel for pixel, with the host's own view of
// each pixel, in every layout, for each pixel size; so do mask rows. Small
// pictures, large ones (pixels in pages of their own) and the largest
// (filled by several threads) alike.
TEST(PictureRows, RowsAgreeWithPixelsInEveryLayout) {
  for (const RowHost& layout : kRowHosts) {
    if (layout.desktop == DesktopPictures::Cairo && layout.kind == HostKind::Desktop &&
        !standin::kHasCairoPictures)
      continue;  // not this target's pictures
    for (bool alpha : {false, true}) {
      for (int width : {5, 700, 1500}) {  // 700 x 400 x 4: over 1 MiB; 1500 x 1500 x 4: over 8
        SCOPED_TRACE(std::string(layout.name) + (alpha ? " alpha " : " ") + std::to_string(width));
        HostOptions options;
        options.kind = layout.kind;
        options.desktopPictures = layout.desktop;
        Host host(options);
        // The sizes come to 5 x 3, 700 x 400 (1,120,000 bytes) and 1500 x 1500 (9,000,000 bytes).
        // The row under test is the last, with no further row behind it to absorb a write that
        // runs too far.
        const int height = width == 5 ? 3 : width == 700 ? 400 : 1500, y = height - 1;
        // Alpha is passed per picture here, not through the host options. Layouts with no
        // alphaInfo of their own pass 5.
        REALpicture picture = host.NewPicture(width, height, layout.alphaInfo ? layout.alphaInfo : 5, alpha);
        REALpicture mask = host.NewPicture(width, height);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(mask, nullptr);
        const bool hasAlpha = alpha && layout.alphaByte;
        // One grey, grey with alpha, three colours, and colours with alpha. The passes write to
        // the same row, so each must fully replace the one before.
        for (int channels : {1, 2, 3, 4}) {
          std::vector<uint8_t> in(size_t(width) * channels);
          // The cast wraps at 256, and as 37 is odd, 256 successive bytes take 256 different
          // values. Wide rows thus bring many alphas, not just the ends of the range.
          for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37 + channels);
          in[channels - 1] = 255;  // one opaque pixel at least
          host.WriteRow(picture, y, in.data(), channels);
          host.WriteMaskRow(mask, y, in.data(), channels);
          std::vector<uint8_t> rgba(size_t(width) * 4), rgb(size_t(width) * 3), masked(size_t(width) * 4);
          host.ReadRow(picture, y, rgba.data(), 4);
          host.ReadRow(picture, y, rgb.data(), 3);
          // A mask read fills in just the last channel. Starting from a copy of the picture's row
          // lets the checks below show that the colours were left alone.
          masked = rgba;
          host.ReadMaskRow(mask, y, masked.data(), 4);
          for (int x = 0; x < width; ++x) {
            const uint8_t* p = &in[size_t(x) * channels];
            const uint8_t* read = &rgba[size_t(x) * 4];
            // The mask rows take the last channel whatever the channel count, so for 1 and 3
            // channels this is a colour byte used as alpha.
            const uint8_t given = p[channels - 1];  // alpha, when channels is even
            // Only an even channel count carries alpha for the picture itself, and an alpha of 255
            // leaves premultiplied colours unchanged.
            const bool translucent = hasAlpha && channels % 2 == 0 && given != 255;
            const Pixel stored = host.GetPixel(picture, x, y);
            // Colours are stored as given unless premultiplied by an alpha,
            // and read as stored unless the stored alpha undoes that.
            if (!(translucent && layout.premultiplied)) {
              EXPECT_EQ(stored.red, p[0]) << x;
              EXPECT_EQ(stored.blue, channels < 3 ? p[0] : p[2]) << x;
            }
            // Compares with the alpha read back, not the one given. Where it is below 255 in a
            // premultiplied layout, reading divides the colour again and it no longer equals the
            // stored byte.
            if (!(hasAlpha && layout.premultiplied && read[3] != 255)) {
              EXPECT_EQ(read[0], stored.red) << x;
              EXPECT_EQ(read[1], stored.green) << x;
              EXPECT_EQ(read[2], stored.blue) << x;
            }
            // Three-channel and four-channel reads must treat the stored colour alike, even where
            // alpha was multiplied in.
            EXPECT_EQ(rgb[size_t(x) * 3 + 2], read[2]) << x;
            if (!hasAlpha) {
              EXPECT_EQ(read[3], 255) << x;
            }
            if (hasAlpha && channels % 2 == 0) {
              // The console and web kinds may be one off because of the narrower alpha; the
              // desktop kinds must return it exactly.
              EXPECT_NEAR(read[3], given, layout.kind == HostKind::Desktop ? 0 : 1) << x;
            }
            // A mask stores the inverse of alpha: 255 becomes black and 55 becomes 200. Reading it
            // inverts again, so the value given must return exactly.
            EXPECT_EQ(host.GetPixel(mask, x, y).green, 255 - given) << x;
            EXPECT_EQ(masked[size_t(x) * 4 + 3], given) << x;
            EXPECT_EQ(masked[size_t(x) * 4 + 1], read[1]) << x;
          }
        }
        // New pixels are white throughout.
        for (int row : {0, height / 4, height / 2, 3 * height / 4, height - 2}) {
          // With height 3, 3 * height / 4 is 2, the row written above, which is no longer white.
          if (row == y) continue;
          for (int x : {0, width / 2, width - 1}) {
            const Pixel white = host.GetPixel(picture, x, row);
            EXPECT_EQ(white.red + white.green + white.blue, 3 * 255) << x << ", " << row;
          }
        }
        host.Release(picture);
        host.Release(mask);
        EXPECT_TRUE(host.Finish().empty());
      }
    }
  }
}

// A picture made to be filled and written row by row from several threads
// at once ends byte for byte as a new picture written row by row, in every
// layout and size; rows of 1 to 4 channels and mask rows alike. A row it
// never got stays zero; a row outside it is a problem, not a write.
TEST(PictureRows, PicturesToFillEndAsNewPicturesWritten) {
  for (const RowHost& layout : kRowHosts) {
    if (layout.desktop == DesktopPictures::Cairo && layout.kind == HostKind::Desktop &&
        !standin::kHasCairoPictures)
      continue;
    // -1500: a host without threads of its own fills and gives back alone.
    for (int signedWidth : {5, 700, 1500, -1500}) {
      const bool hostThreads = signedWidth > 0;
      const int width = std::abs(signedWidth);
      for (bool alpha : {false, true}) {
        SCOPED_TRACE(std::string(layout.name) + (alpha ? " alpha " : " ") + std::to_string(width) +
                     (hostThreads ? "" : " no host threads"));
        HostOptions options;
        options.hostThreads = hostThreads;
        options.kind = layout.kind;
        options.desktopPictures = layout.desktop;
        options.newPictureHasAlpha = alpha;
        if (layout.alphaInfo) options.newPictureAlphaInfo = layout.alphaInfo;
        Host host(options);
        const int height = width == 5 ? 3 : width == 700 ? 400 : 1500;
        REALpicture written = host.NewPicture(width, height), filled = host.NewPictureToFill(width, height);
        REALpicture writtenMask = host.NewPicture(width, height);
        REALpicture filledMask = host.NewPictureToFill(width, height);
        ASSERT_TRUE(written && filled && writtenMask && filledMask);
        // Every row but the last, with 1 to 4 channels by turns.
        auto source = [width](int y, int channels) {
          std::vector<uint8_t> row(size_t(width) * channels);
          for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 29 + y * 7);
          return row;
        };
        for (int y = 0; y + 1 < height; ++y) {
          const std::vector<uint8_t> row = source(y, y % 4 + 1);
          host.WriteRow(written, y, row.data(), y % 4 + 1);
          host.WriteMaskRow(writtenMask, y, row.data(), y % 4 + 1);
        }
        const standin::PictureRows rows = host.Rows(filled), maskRows = host.Rows(filledMask);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
          threads.emplace_back([&, t] {
            for (int y = t; y + 1 < height; y += 4) {
              const std::vector<uint8_t> row = source(y, y % 4 + 1);
              rows.Write(y, row.data(), y % 4 + 1);
              maskRows.WriteMask(y, row.data(), y % 4 + 1);
            }
          });
        }
        for (std::thread& thread : threads) thread.join();
        auto bytes = [&host](REALpicture picture, int x, int y) {
          const Pixel p = host.GetPixel(picture, x, y);
          return std::vector<int>{p.red, p.green, p.blue, host.FourthByte(picture, x, y)};
        };
        for (int y : {0, 1, 2, 3, height / 2, height - 2}) {
          if (y >= height - 1) continue;  // the row left unwritten
          for (int x : {0, 1, width / 2, width - 1}) {
            EXPECT_EQ(bytes(filled, x, y), bytes(written, x, y)) << x << ", " << y;
            EXPECT_EQ(bytes(filledMask, x, y), bytes(writtenMask, x, y)) << x << ", " << y;
          }
        }
        const Pixel unwritten = host.GetPixel(filled, width - 1, height - 1);
        EXPECT_EQ(unwritten.red + unwritten.green + unwritten.blue, 0);
        EXPECT_EQ(host.FourthByte(filled, width - 1, height - 1), 0);
        EXPECT_TRUE(host.Problems().empty());
        rows.Write(height, source(0, 4).data(), 4);
        EXPECT_TRUE(Mentions(host.TakeProblems(), "WriteRow: row " + std::to_string(height)));
        for (REALpicture picture : {written, filled, writtenMask, filledMask}) host.Release(picture);
        EXPECT_TRUE(host.Finish().empty());
      }
    }
  }
}

// A console picture is what libgd's gdImageCreateTrueColor makes, field for
// field, with its rows elsewhere; a write past a row of a large one is found.
TEST(Pictures, ConsolePicturesAreLibgdImages) {
  HostOptions options;
  options.kind = HostKind::Console;
  Host host(options);
  // Large enough to be one of the pictures over 8 MiB, with rows of 1500 pixels numbered 0 to
  // 1499.
  REALpicture picture = host.NewPicture(1500, 1500);
  REALpictureDescription description{};
  auto lock = Entry<REALLockPictureDescriptionProc>("REALLockPictureDescription");
  ASSERT_TRUE(lock(picture, &description, records::kKindGdImage));
  auto* image = static_cast<gdImagePtr>(description.data);
#if !defined(_WIN32)  // Windows targets have no libgd to compare with
  gdImagePtr made = gdImageCreateTrueColor(1500, 1500);
  // Shallow copies, so that the row pointers, which are bound to differ, can be cleared without
  // touching either image. gdImageDestroy still finds the rows of made and frees them.
  gdImage a = *image, b = *made;
  a.tpixels = b.tpixels = nullptr;
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
  gdImageDestroy(made);
#endif
  for (int y : {0, 749, 1499}) EXPECT_EQ(gdImageTrueColorPixel(image, 1499, y), 0xFFFFFF) << y;
  // Column 1500 does not fall on the first pixel of row 201, as the rows lie apart, so this write
  // has to be found in the gap behind row 200.
  image->tpixels[200][1500] = 0;  // one pixel past row 200
  Entry<unlockPictureDescriptionProc>("unlockPictureDescription")(picture);
  host.Release(picture);
  EXPECT_TRUE(Mentions(host.Finish(), "written past the end of picture 1500x1500"));
}
