// Pictures: libgd images on console and web hosts; on desktop hosts cairo
// image surfaces, premultiplied BGRA buffers, CoreGraphics bitmap contexts
// or the CoreGraphics-style record; masks, locks, Graphics and DrawPicture.
#include <cstdlib>
#include <cstring>

#include "bitmap_context.h"
#include "cairo_surface.h"
#include "gd_raster.h"
#include "pixel_memory.h"
#include "state.h"

namespace standin {
namespace detail {

namespace {

// Larger pictures answer null, like a host out of memory.
constexpr uint64_t kLargestPicture = uint64_t(1) << 28;

// This machine stores a word's most significant byte first: seen in the
// bytes of a word, as the host's native words are laid out.
bool BigEndian() {
  // The word 1 lies in memory as 01 00 00 00 on a little-endian machine, so first is 1 there and 0
  // on a big-endian one.
  const uint32_t word = 1;
  uint8_t first = 0;
  memcpy(&first, &word, 1);
  return first == 0;
}

// Byte positions of a native-endian 32-bit word 0xAARRGGBB.
Channels NativeWord(bool premultiplied, bool hasAlphaByte, bool gd) {
  // 0xAARRGGBB lies as BB GG RR AA on a little-endian machine, which puts red at 2, green at 1,
  // blue at 0 and alpha at 3; big-endian memory has A R G B.
  Channels c =
      BigEndian() ? Channels{1, 2, 3, 0, premultiplied, gd} : Channels{2, 1, 0, 3, premultiplied, gd};
  // -1 marks a layout without alpha. Code must test for it before using it as a byte position.
  if (!hasAlphaByte) c.alpha = -1;
  return c;
}

// Turns a store and its flags into byte positions, which the pixel and row functions work from.
// Only Bitmap and Context read alphaInfo, below the switch.
Channels ChannelsOf(const PictureStyle& style) {
  switch (style.store) {
    case PictureStore::Gd: return NativeWord(false, true, true);
    // The words are the same for both cairo formats; only the ARGB32 one counts its top byte as
    // alpha.
    case PictureStore::Cairo: return NativeWord(true, style.cairoFormat == kCairoARGB32, false);
    case PictureStore::Direct2D: return {2, 1, 0, 3, true, false};  // B G R A bytes
    case PictureStore::Bitmap:
    case PictureStore::Context: break;
  }
  // CoreGraphics' alpha info: 1 premultiplied last, 2 premultiplied first,
  // 3 last, 4 first, 5 none (skip last), 6 none (skip first); the byte
  // order 32-bit little-endian reverses the four bytes.
  Channels c;
  switch (style.alphaInfo & records::kBitmapAlphaInfoMask) {
    case 1: c = {0, 1, 2, 3, true, false}; break;
    case 2: c = {1, 2, 3, 0, true, false}; break;
    case 3: c = {0, 1, 2, 3, false, false}; break;
    case 4: c = {1, 2, 3, 0, false, false}; break;
    case 6: c = {1, 2, 3, -1, false, false}; break;
    // Takes 5 and any value not listed as colours first with a skipped last byte.
    default: c = {0, 1, 2, -1, false, false}; break;
  }
  // Byte i moves to 3 - i. For premultiplied first, {1, 2, 3, 0} becomes {2, 1, 0, 3}, which is B
  // G R A in memory.
  if ((style.alphaInfo & records::kBitmapByteOrderMask) == records::kBitmapByteOrder32Little) {
    // A skipped byte is the one the colours leave (FourthOf).
    c.red = 3 - c.red, c.green = 3 - c.green, c.blue = 3 - c.blue;
    // The -1 of a missing alpha must stay; 3 - (-1) would give byte 4, in the next pixel.
    if (c.alpha >= 0) c.alpha = 3 - c.alpha;
  }
  return c;
}

// The byte that is neither red, green nor blue.
int FourthOf(const Channels& c) { return 6 - c.red - c.green - c.blue; }

// A Mac host's bitmap contexts: premultiplied first (2) or none skip first
// (6), 32-bit little-endian, the order CoreGraphics draws in natively.
uint32_t MacContextLayout(bool hasAlpha) { return records::kBitmapByteOrder32Little | (hasAlpha ? 2 : 6); }

}  // namespace

// libgd images are reached through their table of row pointers, the other stores by a fixed row
// length. Nothing is checked here: x and y must be inside the picture, as At, Row and DrawPicture
// make sure.
uint8_t* PixelAddress(const PictureObject* picture, int x, int y) {
  if (picture->rowTable) return picture->rowTable[y] + size_t(x) * 4;
  return picture->data + size_t(y) * picture->bytesPerRow + size_t(x) * 4;
}

// Gives the colours as stored. In a premultiplied picture they are still multiplied by alpha,
// unlike those from PictureRows::Read.
Pixel ReadPixel(const PictureObject* picture, int x, int y) {
  const uint8_t* p = PixelAddress(picture, x, y);
  const Channels& c = picture->channels;
  return {p[c.red], p[c.green], p[c.blue]};
}

// Leaves the fourth byte as it is, so a pixel's alpha survives a change of colour.
void WritePixel(PictureObject* picture, int x, int y, Pixel value) {
  uint8_t* p = PixelAddress(picture, x, y);
  const Channels& c = picture->channels;
  p[c.red] = value.red, p[c.green] = value.green, p[c.blue] = value.blue;
}

// Picks the store from the host's options. alphaInfo counts only in the last case, Bitmap; the
// other stores fix their own layout and ignore it.
PictureStyle State::NewPictureStyle(uint32_t alphaInfo, bool hasAlpha) const {
  const HostOptions& options = host->Options();
  PictureStyle style;
  style.hasAlpha = hasAlpha;
  if (options.kind != HostKind::Desktop) {
    style.store = PictureStore::Gd;
  } else if (options.desktopPictures == DesktopPictures::Cairo) {
    style.store = PictureStore::Cairo;
    // A format set in the options wins even over hasAlpha. The style can then say alpha while its
    // layout has none, which is why the row functions test both.
    style.cairoFormat = options.cairoFormat >= 0 ? options.cairoFormat
                        : hasAlpha               ? kCairoARGB32
                                                 : kCairoRGB24;
  } else if (options.desktopPictures == DesktopPictures::Direct2D) {
    style.store = PictureStore::Direct2D;
  } else if (options.desktopPictures == DesktopPictures::BitmapContext) {
    style.store = PictureStore::Context;
    style.alphaInfo = MacContextLayout(hasAlpha);
  } else {
    style.store = PictureStore::Bitmap;
    style.alphaInfo = alphaInfo;
  }
  return style;
}

namespace {

// The bytes of a new pixel of this layout in colour fill: every byte not a
// colour stays 255 (opaque where it is alpha).
void FillPattern(const Channels& c, Pixel fill, uint8_t (&pattern)[4]) {
  memset(pattern, 255, 4);
  pattern[c.red] = fill.red, pattern[c.green] = fill.green, pattern[c.blue] = fill.blue;
}

}  // namespace

// Builds the picture in steps and registers it with Issue only when complete. A step that fails
// leaves made false, and one clean-up at the end frees what exists. Without a fill the caller
// promises to write the rows, and freshPixel remembers what an unwritten byte should hold.
PictureObject* State::MakePicture(int width, int height, const PictureStyle& style,
                                  std::optional<Pixel> fill) {
  // Signs are tested first, since a negative size would become huge as uint64_t. 8192 by 8192 is
  // exactly 2^28 bytes and still allowed; one more column is refused.
  if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4 > kLargestPicture) return nullptr;
  // The block handed to Issue along with the picture. It is separate from the pixels, and until
  // Issue is called it must be freed here on failure.
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto picture = std::make_unique<PictureObject>();
  picture->width = width;
  picture->height = height;
  picture->style = style;
  picture->channels = ChannelsOf(style);
  size_t rowBytes = size_t(width) * 4;
  uint8_t patternBytes[4];
  const uint8_t* pattern = nullptr;
  if (fill) {
    FillPattern(picture->channels, *fill, patternBytes);
    pattern = patternBytes;
  }
  if (!fill) {
    // Tells the row writes that this picture's memory holds nothing worth keeping; they use
    // freshPixel in place of it.
    picture->toFill = true;
    if (style.store == PictureStore::Gd) {
      // libgd's alpha runs the other way, 0 being opaque. The 255 that FillPattern leaves in the
      // alpha byte would read back as fully transparent.
      const int white = GdPixel(255, 255, 255, 0);
      memcpy(picture->freshPixel, &white, 4);
    } else {
      FillPattern(picture->channels, Pixel{255, 255, 255}, picture->freshPixel);
    }
  }
  picture->ownPages = host->Options().guardPages;
  picture->hostThreads = host->Options().hostThreads;
  bool made = false;
  switch (style.store) {
    case PictureStore::Gd: {
      // Filled as a whole, as libgd fills a new image: opaque black is zero bytes.
      uint8_t gdPattern[4];
      // Null goes to NewGdImage for black and for a picture to be filled alike.
      const uint8_t* gdFill = nullptr;
      if (fill) {
        const int word = GdPixel(fill->red, fill->green, fill->blue, 0);
        memcpy(gdPattern, &word, 4);
        if (word != 0) gdFill = gdPattern;
      }
      picture->gd = NewGdImage(width, height, gdFill, kCanarySize, kCanaryByte, picture->hostThreads);
      if (!picture->gd) break;
      // Points into the libgd image and is not owned: it goes when the image goes, and
      // FreePictureMemory just clears it.
      picture->rowTable = reinterpret_cast<uint8_t**>(GdRows(picture->gd));
      made = true;
      break;
    }
    case PictureStore::Cairo: {
      // Rows padded past what cairo needs, as surfaces may be.
      int stride = CairoStride(style.cairoFormat, width);
      // A negative stride is cairo's answer for a format or width it cannot take.
      if (stride < 0) break;
      // Code that assumes width * 4 bytes per row lands in the wrong place from the second row on,
      // so it shows up at once.
      picture->bytesPerRow = size_t(stride) + 16;
      picture->data = NewPixels(picture->bytesPerRow * height, pattern, kCanarySize, kCanaryByte,
                                picture->ownPages, picture->hostThreads);
      if (!picture->data) break;
      // The surface is given this row length, padding included, so cairo and PixelAddress agree on
      // where each row begins.
      picture->cairo = NewCairoContext(picture->data, style.cairoFormat, width, height,
                                       static_cast<int>(picture->bytesPerRow));
      made = picture->cairo != nullptr;
      break;
    }
    case PictureStore::Direct2D:
      // No padding here, as LockedData hands out the bare buffer and the description carries no
      // row length.
      picture->bytesPerRow = rowBytes;
      picture->data = NewPixels(rowBytes * height, pattern, kCanarySize, kCanaryByte, picture->ownPages,
                                picture->hostThreads);
      made = picture->data != nullptr;
      break;
    case PictureStore::Bitmap:
    case PictureStore::Context:
      // Rows padded past their pixels, as bitmap contexts often are.
      picture->bytesPerRow = (rowBytes + 15) / 16 * 16 + 16;
      // Rows are rounded up to 16 bytes and given 16 more: a width of 5 has 20 bytes of pixels,
      // rounded to 32, so 48 in all.
      picture->data = NewPixels(picture->bytesPerRow * height, pattern, kCanarySize, kCanaryByte,
                                picture->ownPages, picture->hostThreads);
      if (!picture->data) break;
      if (style.store == PictureStore::Context) {
        // A real context over the stand-in's own memory: its canary and
        // guard page stay behind the last row.
        picture->cgContext = NewBitmapContext(picture->data, size_t(width), size_t(height),
                                              picture->bytesPerRow, style.alphaInfo);
        made = picture->cgContext != nullptr;
        break;
      }
      // A plain record in place of a real context. Its bits per pixel are whatever the options
      // say, while the pixels in memory keep four bytes each.
      picture->context = static_cast<records::BitmapContext*>(calloc(1, sizeof(records::BitmapContext)));
      made = picture->context != nullptr;
      if (made) {
        *picture->context = {records::kBitmapContextMagic,
                             picture->data,
                             host->Options().bitsPerPixel,
                             size_t(width),
                             size_t(height),
                             picture->bytesPerRow,
                             style.alphaInfo};
      }
      break;
  }
  if (!made) {
    // Works on a half-made picture too, freeing whatever was made before the failure. The
    // PictureObject itself goes with its unique_ptr.
    FreePictureMemory(picture.get());
    free(block);
    return nullptr;
  }
  return Issue(std::move(picture), Kind::Picture, block, 16);
}

// Frees what the picture's store made; the pointers of the other stores are null and are passed on
// all the same.
void State::FreePictureMemory(PictureObject* picture) {
  // Contexts go before the memory they draw into.
  FreeBitmapContext(picture->cgContext);
  FreeCairoContext(picture->cairo);
  FreeGdImage(picture->gd, kCanarySize, picture->hostThreads);
  // The size, the page option and the canary size must be those NewPixels was given, so a change
  // to one side needs the same change here.
  FreePixels(picture->data, picture->bytesPerRow * size_t(picture->height), kCanarySize, picture->ownPages,
             picture->hostThreads);
  free(picture->context);
  // Cleared so that a second call finds nothing to free and no stale pointer stays in the object.
  // Row tests alive before it touches these.
  picture->cairo = nullptr;
  picture->gd = nullptr;
  picture->data = nullptr;
  picture->context = nullptr;
  picture->cgContext = nullptr;
  picture->rowTable = nullptr;
}

// A Graphics owns no pixels, only a reference to its picture, so drawing changes the picture
// directly.
GraphicsObject* State::MakeGraphics(PictureObject* picture) {
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto* graphics = Issue(std::make_unique<GraphicsObject>(), Kind::Graphics, block, 16);
  graphics->picture = static_cast<REALpicture>(picture->address);
  // Keeps the picture alive as long as the Graphics, even if the plugin releases the picture
  // first. The entry in holds records the reference, so it can be given back.
  Retain(picture);
  graphics->holds.push_back(picture->address);
  return graphics;
}

// Copies a part of the source into a w by h area, taking for each target pixel the source pixel at
// i * sw / w. With w 4 and sw 2 the columns read 0, 0, 1, 1. Colours are copied as stored, with no
// blending, and the target keeps its alpha bytes.
void DrawPicture(REALgraphics graphics, REALpicture source, RBInteger x, RBInteger y, RBInteger w,
                 RBInteger h, RBInteger sx, RBInteger sy, RBInteger sw, RBInteger sh) {
  if (!gState) return;
  State& s = *gState;
  auto* g = s.LiveAs<GraphicsObject>(graphics, Kind::Graphics, "DrawPicture");
  auto* from = s.LiveAs<PictureObject>(source, Kind::Picture, "DrawPicture");
  if (!g || !from) return;
  // Used without a check, because the Graphics holds a reference to its picture.
  auto* to = static_cast<PictureObject*>(s.Find(g->picture));
  // The declaration's defaults: the rest of the source.
  if (sw == -10000) sw = from->width - sx;
  if (sh == -10000) sh = from->height - sy;
  // An sx at the right edge makes a defaulted sw 0, and nothing is drawn; this also keeps h and w
  // from being zero in the divisions below.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  for (long long j = 0; j < h; ++j) {
    long long dy = y + j, fy = sy + j * sh / h;
    // Clipped row by row and pixel by pixel instead of shrinking the area, so an area partly
    // outside keeps its scale.
    if (dy < 0 || dy >= to->height || fy < 0 || fy >= from->height) continue;
    for (long long i = 0; i < w; ++i) {
      long long dx = x + i, fx = sx + i * sw / w;
      if (dx < 0 || dx >= to->width || fx < 0 || fx >= from->width) continue;
      WritePixel(to, int(dx), int(dy), ReadPixel(from, int(fx), int(fy)));
    }
  }
}

namespace {

REALpicture NewPicture(RBInteger width, RBInteger height, RBInteger depth) {
  if (!gState) return nullptr;
  State& s = *gState;
  // Every store here has four bytes per pixel, so any other depth is a mistake of the caller and
  // noted as one.
  if (depth != 32) {
    s.Problem("newPicture: depth " + std::to_string(depth) + " (only 32 is made)");
    return nullptr;
  }
  // Tested while the values are still RBInteger: narrowed to int first, a large size could turn
  // into a small valid one. A bad size answers null with no problem noted.
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  if (!s.Allocate()) return nullptr;
  const HostOptions& options = s.host->Options();
  PictureObject* picture = s.MakePicture(
      int(width), int(height), s.NewPictureStyle(options.newPictureAlphaInfo, options.newPictureHasAlpha));
  return picture ? static_cast<REALpicture>(picture->address) : nullptr;
}

// Finds a picture's mask, or makes it on first use when create is true. With create false a
// picture without a mask answers null. GetPictureMask and MaskOf differ only in what they do about
// references.
PictureObject* Mask(State& s, PictureObject* picture, bool create) {
  if (picture->mask || !create)
    return picture->mask ? static_cast<PictureObject*>(s.Find(picture->mask)) : nullptr;
  // The mask uses the picture's own store and size but no alpha, so a plugin can lock both the
  // same way.
  PictureStyle style = picture->style;
  style.hasAlpha = false;
  if (style.store == PictureStore::Cairo) style.cairoFormat = kCairoRGB24;
  if (style.store == PictureStore::Context) style.alphaInfo = MacContextLayout(false);
  // Masks hold 255 minus alpha, so black means opaque and a new mask hides nothing.
  PictureObject* mask = s.MakePicture(picture->width, picture->height, style, Pixel{0, 0, 0});
  if (!mask) return nullptr;
  mask->isMask = true;
  // The picture's own reference to its mask.
  picture->mask = static_cast<REALpicture>(mask->address);
  // No Retain here: the reference the mask was made with becomes the picture's.
  picture->holds.push_back(mask->address);
  return mask;
}

REALpicture GetPictureMask(REALpicture handle, bool create) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "REALGetPictureMask");
  if (!picture) return nullptr;
  PictureObject* mask = Mask(s, picture, create);
  if (!mask) return nullptr;
  // One more reference for the plugin on each call, beside the picture's own. The plugin has to
  // unlock it, and the mask stays while the picture does.
  s.Retain(mask);
  return static_cast<REALpicture>(mask->address);
}

// Makes a new Graphics each time, with its own reference to the picture, so two answers for one
// picture are different handles on the same pixels.
REALgraphics GraphicsGetter(REALpicture handle) {
  if (!gState) return nullptr;
  auto* picture = gState->LiveAs<PictureObject>(handle, Kind::Picture, "pluginPictureGraphicsGetter");
  if (!picture) return nullptr;
  GraphicsObject* graphics = gState->MakeGraphics(picture);
  return graphics ? static_cast<REALgraphics>(graphics->address) : nullptr;
}

// Bitmap and Context report the same kind: the plugin is told of a CoreGraphics context whether it
// is a real one or the record.
uint32_t KindOf(const PictureObject* picture) {
  switch (picture->style.store) {
    case PictureStore::Gd: return records::kKindGdImage;
    case PictureStore::Cairo: return records::kKindCairo;
    case PictureStore::Direct2D: return records::kKindDirect2D;
    case PictureStore::Bitmap:
    case PictureStore::Context: break;
  }
  return records::kKindCGBitmapContext;
}

// The pointer the plugin works on while the picture is locked. Its type follows from KindOf, so
// the two switches must stay in step.
void* LockedData(const PictureObject* picture) {
  switch (picture->style.store) {
    case PictureStore::Gd: return picture->gd;
    case PictureStore::Cairo: return picture->cairo;
    case PictureStore::Direct2D: return picture->data;
    case PictureStore::Context: return picture->cgContext;
    case PictureStore::Bitmap: break;
  }
  return picture->context;
}

// The description is the host's record, filled through the stand-in's own
// declaration of it (the parameter type is only the entry point's signature).
// The SDK's result is a signed char, as here.
signed char LockPictureDescription(REALpicture handle, REALpictureDescription* record, uint32_t kind) {
  if (!gState) return 0;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "REALLockPictureDescription");
  if (!picture) return 0;
  if (!record) {
    s.Problem("REALLockPictureDescription: null description");
    return 0;
  }
  auto* description = reinterpret_cast<records::PictureDescription*>(record);
  // Each new attempt drops an allowance left by an earlier failed one, so at most one unlock is
  // ever forgiven.
  picture->unlockAllowance = 0;
  // A plugin tries the kinds it knows until one fits, so a wrong kind just answers 0. The
  // description is left untouched.
  if (kind != KindOf(picture) || picture->refuseLock) {
    // Hosts before 2012.0 want the unlock even after a failed lock.
    if (s.host->Options().version < 2012.0) picture->unlockAllowance = 1;
    return 0;
  }
  description->kind = kind;
  description->data = LockedData(picture);
  description->width = picture->width;
  description->height = picture->height;
  description->depth = 32;
  description->transparent = picture->style.hasAlpha;
  // Counted, so two locks need two unlocks. IsLocked reports true until the count is back at 0.
  ++picture->locks;
  return 1;
}

void UnlockPictureDescription(REALpicture handle) {
  if (!gState) return;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "unlockPictureDescription");
  if (!picture) return;
  // Real locks are used up first; only then is the unlock after a failed lock accepted. One with
  // neither is noted, and the count never goes below 0.
  if (picture->locks > 0)
    --picture->locks;
  else if (picture->unlockAllowance > 0)
    --picture->unlockAllowance;
  else
    s.Problem("unlockPictureDescription: " + s.Describe(picture) + " was not locked");
}

void PictureClearCache(REALpicture handle) {
  if (!gState) return;
  // There is no cache to clear; the call is only counted, for ClearCacheCount to report.
  if (auto* picture = gState->LiveAs<PictureObject>(handle, Kind::Picture, "REALPictureClearCache"))
    ++picture->clearCache;
}

}  // namespace

void AddPictureEntries(EntryTable& table) {
  table["newPicture"] = Gated<&NewPicture>();
  table["REALGetPictureMask"] = Gated<&GetPictureMask>();
  table["pluginPictureGraphicsGetter"] = Gated<&GraphicsGetter>();
  table["REALLockPictureDescription"] = Gated<&LockPictureDescription>();
  table["unlockPictureDescription"] = Gated<&UnlockPictureDescription>();
  table["REALPictureClearCache"] = Gated<&PictureClearCache>();
}

}  // namespace detail

using namespace detail;

namespace {

// A picture for the test or tool, in the host's style for alphaInfo 0.
REALpicture NewTestPicture(State& s, const HostOptions& options, const char* who, int width, int height,
                           uint32_t alphaInfo, bool hasAlpha, std::optional<Pixel> fill) {
  // A bad size from the test or tool is noted as a mistake, while the plugin's newPicture just
  // gets null for one.
  if (width < 1 || height < 1) {
    s.Problem(std::string(who) + ": size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  // 0 asks for the host's usual layout. A caller's wish for alpha is kept and the host's is added,
  // so false cannot turn off alpha that the host gives by default.
  if (alphaInfo == 0) {
    alphaInfo = options.newPictureAlphaInfo;
    hasAlpha = hasAlpha || options.newPictureHasAlpha;
  }
  PictureObject* picture = s.MakePicture(width, height, s.NewPictureStyle(alphaInfo, hasAlpha), fill);
  return picture ? static_cast<REALpicture>(picture->address) : nullptr;
}

}  // namespace

// Starts out white, unlike NewPictureToFill, so it can be read before anything is written.
REALpicture Host::NewPicture(int width, int height, uint32_t alphaInfo, bool hasAlpha) {
  const HostGate gate(state_->gate);
  return NewTestPicture(*state_, options_, "NewPicture", width, height, alphaInfo, hasAlpha,
                        Pixel{255, 255, 255});
}

namespace {

// The one check in front of the single-pixel functions below, since PixelAddress makes none. Null
// means a problem has been dealt with and the caller answers its default.
PictureObject* At(State& s, REALpicture handle, int x, int y, const char* who) {
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, who);
  if (picture && (x < 0 || y < 0 || x >= picture->width || y >= picture->height)) {
    s.Problem(std::string(who) + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") outside " +
              s.Describe(picture));
    return nullptr;
  }
  return picture;
}

}  // namespace

int Host::Width(REALpicture handle) const {
  const HostGate gate(state_->gate);
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "Width");
  return picture ? picture->width : 0;
}

int Host::Height(REALpicture handle) const {
  const HostGate gate(state_->gate);
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "Height");
  return picture ? picture->height : 0;
}

// A position outside answers black, the same as a black pixel; the problem noted by At tells them
// apart.
Pixel Host::GetPixel(REALpicture handle, int x, int y) const {
  const HostGate gate(state_->gate);
  PictureObject* picture = At(*state_, handle, x, y, "GetPixel");
  return picture ? ReadPixel(picture, x, y) : Pixel{0, 0, 0};
}

void Host::SetPixel(REALpicture handle, int x, int y, Pixel value) {
  const HostGate gate(state_->gate);
  if (PictureObject* picture = At(*state_, handle, x, y, "SetPixel")) WritePixel(picture, x, y, value);
}

// The byte as stored, whatever it means in that layout: libgd's inverted 7-bit alpha, a plain
// alpha, or a skipped byte.
uint8_t Host::FourthByte(REALpicture handle, int x, int y) const {
  const HostGate gate(state_->gate);
  PictureObject* picture = At(*state_, handle, x, y, "FourthByte");
  if (!picture) return 0;
  const uint8_t* p = PixelAddress(picture, x, y);
  // The four positions add up to 6, so what the three colours leave is the fourth: 6 - 2 - 1 - 0 =
  // 3. This works where alpha is -1 as well.
  return p[FourthOf(picture->channels)];
}

double Host::HorizontalResolution(REALpicture handle) const {
  const HostGate gate(state_->gate);
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "HorizontalResolution");
  return picture ? picture->horizontalResolution : 0;
}

double Host::VerticalResolution(REALpicture handle) const {
  const HostGate gate(state_->gate);
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "VerticalResolution");
  return picture ? picture->verticalResolution : 0;
}

// Unlike REALGetPictureMask this adds no reference. The mask belongs to the picture, and the
// caller must not release it or use it after the picture has gone.
REALpicture Host::MaskOf(REALpicture handle, bool create) {
  const HostGate gate(state_->gate);
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "MaskOf");
  if (!picture) return nullptr;
  PictureObject* mask = Mask(*state_, picture, create);
  return mask ? static_cast<REALpicture>(mask->address) : nullptr;
}

// While set, REALLockPictureDescription fails even for the right kind, which lets a test see how
// the plugin copes.
void Host::RefuseLock(REALpicture handle, bool refuse) {
  const HostGate gate(state_->gate);
  if (auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "RefuseLock"))
    picture->refuseLock = refuse;
}

int Host::ClearCacheCount(REALpicture handle) const {
  const HostGate gate(state_->gate);
  // Find instead of LiveAs, so asking about a handle that is not a live picture is answered with 0
  // or the last count, and no problem is noted.
  auto* picture = static_cast<PictureObject*>(state_->Find(handle));
  return picture && picture->kind == Kind::Picture ? picture->clearCache : 0;
}

bool Host::IsLocked(REALpicture handle) const {
  const HostGate gate(state_->gate);
  auto* picture = static_cast<PictureObject*>(state_->Find(handle));
  // Find does not stand for alive as LiveAs does, so that is tested here: a released picture is
  // not locked, whatever its count says.
  return picture && picture->kind == Kind::Picture && picture->alive && picture->locks > 0;
}

namespace {

// 8-bit alpha in and out of the picture's alpha byte.
inline uint8_t StoredAlpha(const Channels& c, uint8_t a) {
  // libgd has 7 bits, turned round: 255 is stored as 0, 128 as 63 and 0 as 127.
  return c.gd ? static_cast<uint8_t>((255 - a) >> 1) : a;
}
inline uint8_t AlphaFrom(const Channels& c, uint8_t stored) {
  if (!c.gd) return stored;
  // Only 7 bits count, so a larger byte is taken as fully transparent.
  unsigned a = stored > 127 ? 127 : stored;
  // Adding the top bit spreads 0 to 127 over the full 0 to 255: 0 gives 255 and 127 gives 255 -
  // (254 + 1) = 0. The bit lost in storing does not come back: 128 is stored as 63 and read as
  // 129.
  return static_cast<uint8_t>(255 - ((a << 1) + (a >> 6)));
}

// Whole pixels as native 32-bit words, so that the loops below vectorise:
// byte i of a pixel in memory is bits Shift(i) of its word.
inline unsigned Shift(int byte) { return BigEndian() ? 8u * unsigned(3 - byte) : 8u * unsigned(byte); }
// memcpy asks for no alignment and breaks no aliasing rule, and it becomes a single load when
// optimised.
inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  memcpy(&w, p, 4);
  return w;
}
inline void StoreWord(uint8_t* p, uint32_t w) { memcpy(p, &w, 4); }
inline uint32_t Byte(uint32_t w, unsigned shift) { return (w >> shift) & 255u; }

// The alpha a row of words keeps: none, 8 bits straight, or libgd's 7.
enum class WordAlpha { None, Straight, Gd };

// Turns a row into R G B A bytes. The kind of alpha is a template argument, so the tests inside
// the loop are settled at compile time. Premultiplied colours are not undone here; Read keeps such
// rows out.
template <WordAlpha A>
void ReadWords(const uint8_t* p, uint8_t* out, int width, const Channels& c) {
  const unsigned r = Shift(c.red), g = Shift(c.green), b = Shift(c.blue);
  // c.alpha may be -1 with None, and must not reach Shift then.
  const unsigned a = A == WordAlpha::None ? 0 : Shift(c.alpha);
  for (int x = 0; x < width; ++x, p += 4, out += 4) {
    const uint32_t w = LoadWord(p);
    uint32_t alpha = 255;
    if (A == WordAlpha::Straight) alpha = Byte(w, a);
    // The same arithmetic as AlphaFrom, written on words so the loop can vectorise; a change to
    // one belongs in the other.
    if (A == WordAlpha::Gd) {
      uint32_t a7 = Byte(w, a);
      a7 = a7 > 127 ? 127 : a7;
      alpha = 255 - ((a7 << 1) + (a7 >> 6));
    }
    StoreWord(out,
              Byte(w, r) << Shift(0) | Byte(w, g) << Shift(1) | Byte(w, b) << Shift(2) | alpha << Shift(3));
  }
}

// Fresh: the bytes kept come from the word fresh (a new picture's pixel),
// not from the picture, for a picture made to be filled.
template <WordAlpha A, bool Fresh = false>
void WriteWords(uint8_t* p, const uint8_t* in, int width, const Channels& c, uint32_t fresh = 0) {
  const unsigned r = Shift(c.red), g = Shift(c.green), b = Shift(c.blue);
  const unsigned a = A == WordAlpha::None ? 0 : Shift(c.alpha);
  // Without alpha the fourth byte keeps what it holds.
  const uint32_t keep = A == WordAlpha::None ? ~(255u << r | 255u << g | 255u << b) : 0;
  for (int x = 0; x < width; ++x, p += 4, in += 4) {
    const uint32_t v = LoadWord(in);
    // With alpha, keep is 0 and the held word drops out, so Fresh matters for None alone. With
    // Fresh the old memory is not read at all.
    const uint32_t held = Fresh ? fresh : LoadWord(p);
    uint32_t w = (held & keep) | Byte(v, Shift(0)) << r | Byte(v, Shift(1)) << g | Byte(v, Shift(2)) << b;
    if (A == WordAlpha::Straight) w |= Byte(v, Shift(3)) << a;
    // StoredAlpha's arithmetic on a word: an opaque 255 becomes 0.
    if (A == WordAlpha::Gd) w |= ((255u - Byte(v, Shift(3))) >> 1) << a;
    StoreWord(p, w);
  }
}

WordAlpha WordAlphaOf(const Channels& c, bool alpha) {
  // The caller's flag decides before the layout does, so a libgd picture without alpha counts as
  // None and keeps its alpha byte on writing.
  if (!alpha) return WordAlpha::None;
  return c.gd ? WordAlpha::Gd : WordAlpha::Straight;
}

}  // namespace

// The shared check of all the row functions: a picture that is still alive, a row inside it, and 1
// to 4 bytes per pixel. Null tells the caller to do nothing.
uint8_t* PictureRows::Row(int y, int channels, const char* who) const {
  // The look-up that made this PictureRows found no picture, so there is nothing to read or write.
  if (!picture_) return nullptr;
  // Tested on every row, because a PictureRows can be kept while its picture is released in the
  // meantime.
  if (!picture_->alive) {
    state_->Problem(std::string(who) + ": released " + state_->Describe(picture_) + " used");
    return nullptr;
  }
  if (y < 0 || y >= picture_->height || channels < 1 || channels > 4) {
    state_->Problem(std::string(who) + ": row " + std::to_string(y) + " of " + std::to_string(channels) +
                    "-byte pixels in " + state_->Describe(picture_));
    return nullptr;
  }
  return PixelAddress(picture_, 0, y);
}

namespace {

// A row of a picture made to be filled, before a write that keeps bytes:
// it starts as a new picture's row, so what the write keeps is what a new
// picture holds. (The whole-word writes take those bytes from the word.)
void FreshRow(const PictureObject* picture, uint8_t* p) {
  // An ordinary picture already holds its own bytes, which the write has to leave alone.
  if (!picture->toFill) return;
  uint32_t word;
  memcpy(&word, picture->freshPixel, 4);
  for (int x = 0; x < picture->width; ++x) StoreWord(p + size_t(x) * 4, word);
}

uint32_t FreshWord(const PictureObject* picture) {
  uint32_t word;
  memcpy(&word, picture->freshPixel, 4);
  return word;
}

}  // namespace

// Takes gray, gray with alpha, RGB or RGBA for 1 to 4 channels. RGBA rows that need no
// multiplication go as whole words; the rest go byte by byte.
void PictureRows::Write(int y, const uint8_t* in, int channels) const {
  uint8_t* p = Row(y, channels, "WriteRow");
  if (!p) return;
  const PictureObject* picture = picture_;
  const Channels c = picture->channels;
  // Alpha is stored only if the picture has it, its layout has a byte for it and the input brings
  // it. The second test is needed because the style can claim an alpha the layout lacks.
  const bool alpha = picture->style.hasAlpha && c.alpha >= 0 && (channels == 2 || channels == 4);
  if (channels == 4 && !(alpha && c.premultiplied)) {
    switch (WordAlphaOf(c, alpha)) {
      case WordAlpha::None:
        if (picture->toFill)
          return WriteWords<WordAlpha::None, true>(p, in, picture->width, c, FreshWord(picture));
        return WriteWords<WordAlpha::None>(p, in, picture->width, c);
      // Every byte of the pixel is written in the two alpha cases, so a picture to be filled needs
      // no fresh word.
      case WordAlpha::Straight: return WriteWords<WordAlpha::Straight>(p, in, picture->width, c);
      case WordAlpha::Gd: return WriteWords<WordAlpha::Gd>(p, in, picture->width, c);
    }
  }
  FreshRow(picture, p);
  const bool gray = channels < 3;
  for (int x = 0; x < picture->width; ++x, p += 4, in += channels) {
    uint8_t r = in[0], g = gray ? in[0] : in[1], b = gray ? in[0] : in[2];
    if (!alpha) {
      p[c.red] = r, p[c.green] = g, p[c.blue] = b;
      continue;
    }
    // Alpha is the last byte of a pixel: in[1] for gray, in[3] for RGBA.
    uint8_t a = in[channels - 1];
    if (c.premultiplied) {
      // Half of 255 is added to round to the nearest: 200 at alpha 128 is (25600 + 127) / 255 =
      // 100.
      r = static_cast<uint8_t>((r * a + 127) / 255);
      g = static_cast<uint8_t>((g * a + 127) / 255);
      b = static_cast<uint8_t>((b * a + 127) / 255);
    }
    p[c.red] = r, p[c.green] = g, p[c.blue] = b, p[c.alpha] = StoredAlpha(c, a);
  }
}

// Gives RGB or RGBA with straight alpha, whatever the store. A picture without alpha reads as 255
// throughout.
void PictureRows::Read(int y, uint8_t* out, int channels) const {
  // Reading into 1 or 2 channels is not offered, so those are passed on as 0, which Row notes and
  // refuses.
  const uint8_t* p = Row(y, channels < 3 ? 0 : channels, "ReadRow");
  if (!p) return;
  const PictureObject* picture = picture_;
  const Channels c = picture->channels;
  const bool alpha = picture->style.hasAlpha && c.alpha >= 0;
  if (channels == 4 && !(alpha && c.premultiplied)) {
    switch (WordAlphaOf(c, alpha)) {
      case WordAlpha::None: return ReadWords<WordAlpha::None>(p, out, picture->width, c);
      case WordAlpha::Straight: return ReadWords<WordAlpha::Straight>(p, out, picture->width, c);
      case WordAlpha::Gd: return ReadWords<WordAlpha::Gd>(p, out, picture->width, c);
    }
  }
  for (int x = 0; x < picture->width; ++x, p += 4, out += channels) {
    uint8_t r = p[c.red], g = p[c.green], b = p[c.blue], a = alpha ? AlphaFrom(c, p[c.alpha]) : 255;
    if (alpha && c.premultiplied) {
      auto un = [a](uint8_t v) {
        // Undoes the multiplication with rounding: 100 at alpha 128 gives (25500 + 64) / 128 =
        // 199, one off the 200 it may have come from. Alpha 0 has no colour left and gives 0,
        // which also avoids the division.
        unsigned w = a ? (v * 255u + a / 2) / a : 0;
        // A colour greater than its alpha, which a plugin may write, would exceed 255 and wrap
        // round without this limit.
        return static_cast<uint8_t>(w > 255 ? 255 : w);
      };
      r = un(r), g = un(g), b = un(b);
    }
    out[0] = r, out[1] = g, out[2] = b;
    if (channels == 4) out[3] = a;
  }
}

// Writes the alpha of a row, its last channel, into a mask as gray: 255 becomes 0, black and
// opaque, as in a new mask. With 1 channel the single byte is taken as the alpha.
void PictureRows::WriteMask(int y, const uint8_t* in, int channels) const {
  uint8_t* p = Row(y, channels, "WriteMaskRow");
  if (!p) return;
  const Channels c = picture_->channels;
  if (channels == 4) {
    const unsigned r = Shift(c.red), g = Shift(c.green), b = Shift(c.blue);
    const uint32_t keep = ~(255u << r | 255u << g | 255u << b);
    // held supplies the word whose fourth byte is kept. Passing it in puts the choice between
    // fresh and existing bytes outside the loop.
    auto words = [&](auto held) {
      for (int x = 0, width = picture_->width; x < width; ++x, p += 4, in += 4) {
        const uint32_t v = 255u - Byte(LoadWord(in), Shift(3));
        StoreWord(p, (held(p) & keep) | v << r | v << g | v << b);
      }
    };
    if (picture_->toFill) {
      const uint32_t fresh = FreshWord(picture_);
      // Ignores the address, so memory that was never written is not read.
      words([fresh](const uint8_t*) { return fresh; });
    } else {
      words([](const uint8_t* at) { return LoadWord(at); });
    }
    return;
  }
  FreshRow(picture_, p);
  in += channels - 1;
  // in now stands on the last byte of the first pixel and moves on by whole pixels, from alpha to
  // alpha.
  for (int x = 0; x < picture_->width; ++x, p += 4, in += channels) {
    uint8_t v = static_cast<uint8_t>(255 - *in);
    p[c.red] = p[c.green] = p[c.blue] = v;
  }
}

// The reverse of WriteMask. Only the last channel of out is changed, so a row of colours read into
// the same buffer beforehand gets its alpha from the mask.
void PictureRows::ReadMask(int y, uint8_t* out, int channels) const {
  const uint8_t* p = Row(y, channels, "ReadMaskRow");
  if (!p) return;
  // WriteMask gives all three colours the same value, so red alone is enough.
  const int red = picture_->channels.red;
  if (channels == 4) {
    const unsigned r = Shift(red), a = Shift(3);
    // out is read as well as written here, since its three colour bytes are carried over.
    for (int x = 0, width = picture_->width; x < width; ++x, p += 4, out += 4)
      StoreWord(out, (LoadWord(out) & ~(255u << a)) | (255u - Byte(LoadWord(p), r)) << a);
    return;
  }
  out += channels - 1;
  for (int x = 0; x < picture_->width; ++x, p += 4, out += channels)
    *out = static_cast<uint8_t>(255 - p[red]);
}

// The lock covers only the look-up. The row calls on the result take none, which makes them cheap
// for many rows; the caller must keep the picture alive and two threads off the same row
// meanwhile.
PictureRows Host::Rows(REALpicture handle) {
  const HostGate gate(state_->gate);
  return PictureRows(state_.get(), state_->LiveAs<PictureObject>(handle, Kind::Picture, "Rows"));
}

// Skips the first fill of the pixels. Every row has to be written before it is read, as a row left
// out holds no defined picture. Layout and alpha are the host's own, chosen by the 0.
REALpicture Host::NewPictureToFill(int width, int height) {
  const HostGate gate(state_->gate);
  return NewTestPicture(*state_, options_, "NewPictureToFill", width, height, 0, false, std::nullopt);
}

// One row with the lock and the look-up made anew. For many rows, Rows does both just once.
void Host::WriteRow(REALpicture picture, int y, const uint8_t* pixels, int channels) {
  const HostGate gate(state_->gate);
  PictureRows(state_.get(), state_->LiveAs<PictureObject>(picture, Kind::Picture, "WriteRow"))
      .Write(y, pixels, channels);
}
void Host::ReadRow(REALpicture picture, int y, uint8_t* out, int channels) const {
  const HostGate gate(state_->gate);
  PictureRows(state_.get(), state_->LiveAs<PictureObject>(picture, Kind::Picture, "ReadRow"))
      .Read(y, out, channels);
}
void Host::WriteMaskRow(REALpicture mask, int y, const uint8_t* pixels, int channels) {
  const HostGate gate(state_->gate);
  PictureRows(state_.get(), state_->LiveAs<PictureObject>(mask, Kind::Picture, "WriteMaskRow"))
      .WriteMask(y, pixels, channels);
}
// A handle that is no live picture leaves out unchanged, as in ReadRow, so the caller should not
// count on it being filled.
void Host::ReadMaskRow(REALpicture mask, int y, uint8_t* out, int channels) const {
  const HostGate gate(state_->gate);
  PictureRows(state_.get(), state_->LiveAs<PictureObject>(mask, Kind::Picture, "ReadMaskRow"))
      .ReadMask(y, out, channels);
}

}  // namespace standin
