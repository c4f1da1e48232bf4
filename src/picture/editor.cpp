#include "picture/editor.h"

#include <cstddef>
#include <cstdint>

#include "host/entry_points.h"
#include "picture/desktop_pixels.h"
#include "picture/description_lock.h"
#include "picture/gd_image.h"
#include "picture/host_kind.h"

// The host's records as a 32-bit host lays them out.
static_assert(sizeof(void*) != 4 || sizeof(REALpictureDescription) == 24, "description record");

signed char IsDesktop = 0;
signed char IsConsole = 0;

namespace {
uint32_t gDesktopKindForTesting = 0;  // 0: the platform's
}

void ResetHostKindForTesting() {
  IsDesktop = 0;
  IsConsole = 0;
}

void SetDesktopKindForTesting(uint32_t kind) { gDesktopKindForTesting = kind; }

namespace {

// Decided once a host answers; asked again on the next call otherwise.
void AskHostKind() {
  if (IsDesktop || IsConsole) return;
  bool desktop = pluginObjectType("Application") != nullptr;
  bool web = pluginObjectType("WebApplication") != nullptr;
  bool console = pluginObjectType("ConsoleApplication") != nullptr;
  if (desktop) {
    IsDesktop = 1;
  } else if (web || console) {
    IsConsole = 1;
  }
}

bool HasAlphaChannel(REALpicture picture) {
  bool value = false;
  return REALGetPropValueBool(picture, "HasAlphaChannel", &value) && value;
}

RBInteger IntegerProperty(REALpicture picture, const char* name) {
  RBInteger value = 0;
  return REALGetPropValueInteger(picture, name, &value) ? value : 0;
}

}  // namespace

PictureEditor::~PictureEditor() { Release(); }
PictureReader::~PictureReader() = default;
PictureWriter::~PictureWriter() = default;

void PictureEditor::Release() {
  // cairo keeps caches of its surfaces: it must learn of the new pixels
  // while they are still locked.
  if (descriptionLocked && forWriting && desktopKind_ == kPictureDescCairo) {
    CairoWritten(description.data);
  }
  desktopKind_ = 0;
  if (descriptionLocked) {
    if (picture) unlockPictureDescription(picture);
    descriptionLocked = false;
  }
  if (forWriting && picture) REALPictureClearCache(picture);
  if (picture) {
    REALUnlockObject(picture);
    picture = nullptr;
  }
  // Nothing of the old picture's memory stays reachable through the cursor.
  rowBytes = width = height = bytesPerPixel = pixelFormat = row = 0;
  cursor = nullptr;
  base = nullptr;
  rowTable = nullptr;
  forWriting = false;
  SetFormat(0, false);
}

void PictureEditor::SetFormat(int32_t format, bool alphaChannel) {
  pixelFormat = format;
  layout_ = LayoutOfFormat(format);
  hasAlphaChannel = alphaChannel && layout_.alpha != AlphaKind::None;
}

bool PictureEditor::GetPictureEditor(REALpicture source, signed char forReading,
                                     signed char openForWriting) {
  Release();
  if (!source) return false;
  forWriting = openForWriting != 0;
  AskHostKind();
  bool hasAlpha = HasAlphaChannel(source);

  if (!IsConsole) {
    const uint32_t kind = gDesktopKindForTesting ? gDesktopKindForTesting : DesktopPictureKind();
    if (LockDescription(source, &description, kind)) {
      IsDesktop = 1;
      return TakeDesktop(source, kind, hasAlpha);
    }
    if (!hasAlpha && forReading && !forWriting && !copying_) {
      bool locked = false;
      if (ReadThroughCopy(source, forReading, &locked)) return locked;
    }
  }
  if (IsDesktop) return false;

  if (!LockDescription(source, &description, kPictureDescHostRaster)) return false;
  IsConsole = 1;
  return TakeHostRaster(source, hasAlpha);
}

bool PictureEditor::TakeDesktop(REALpicture source, uint32_t kind, bool hasAlpha) {
  DesktopPixels pixels;
  bool ok = description.kind == kind && description.data != nullptr;
  if (ok) {
    switch (kind) {
      case kPictureDescBitmapContext: ok = CoreGraphicsPixels(description.data, hasAlpha, &pixels); break;
      case kPictureDescCairo: ok = CairoPixels(description.data, hasAlpha, &pixels); break;
      case kPictureDescDirect2D:
        ok = Direct2DPixels(description.data, description.width, description.height, hasAlpha, &pixels);
        break;
      default: ok = false;
    }
  }
  // The cursor walks width pixels of 4 bytes on each of height rows, all in
  // int32 fields: pixels that cannot hold that are refused.
  ok = ok && pixels.width <= INT32_MAX / 4 && pixels.height <= INT32_MAX &&
       pixels.bytesPerRow <= INT32_MAX && pixels.bytesPerRow >= pixels.width * 4 &&
       (pixels.data != nullptr || pixels.width == 0 || pixels.height == 0);
  if (!ok) {
    unlockPictureDescription(source);
    return false;
  }
  REALLockObject(source);
  picture = source;
  descriptionLocked = true;
  desktopKind_ = kind;
  SetFormat(pixels.format, pixels.alpha);
  rowBytes = static_cast<int32_t>(pixels.bytesPerRow);
  base = pixels.data;
  cursor = pixels.data;
  bytesPerPixel = 4;
  width = static_cast<int32_t>(pixels.width);
  height = static_cast<int32_t>(pixels.height);
  row = 0;
  return true;
}

bool PictureEditor::TakeHostRaster(REALpicture source, bool hasAlpha) {
  const GdImage* image = static_cast<const GdImage*>(description.data);
  // A true-colour image: no palette rows, a row table, the flag set.
  bool ok = description.kind == kPictureDescHostRaster && image != nullptr &&
            image->pixels == nullptr && image->tpixels != nullptr && image->trueColor != 0;
  // The row table has the image's rows of the image's width; the
  // description may not promise more.
  ok = ok && description.width >= 0 && description.height >= 0 &&
       description.width <= image->sx && description.height <= image->sy &&
       description.width <= INT32_MAX / 4;
  if (!ok) {
    unlockPictureDescription(source);
    return false;
  }
  REALLockObject(source);
  picture = source;
  descriptionLocked = true;
  SetFormat(kPixelHostRaster, hasAlpha);
  width = description.width;
  rowBytes = width * 4;
  bytesPerPixel = 4;
  height = description.height;
  rowTable = reinterpret_cast<uint8_t**>(image->tpixels);
  base = image->sy > 0 ? rowTable[0] : nullptr;
  cursor = static_cast<uint8_t*>(base);
  row = 0;
  return true;
}

bool PictureEditor::ReadThroughCopy(REALpicture source, signed char forReading, bool* locked) {
  RBInteger w = IntegerProperty(source, "Width");
  RBInteger h = IntegerProperty(source, "Height");
  if (w < 1 || h < 1) return false;
  REALpicture copy = newPicture(w, h, 32);
  if (!copy) return false;

  // A copy that nothing was drawn into would be read as if it were the
  // picture: it counts as no copy at all.
  bool drawn = false;
  if (REALgraphics g = pluginPictureGraphicsGetter(copy)) {
    if (auto draw =
            reinterpret_cast<DrawPictureProc>(REALLoadObjectMethod(g, kDrawPictureDeclaration))) {
      draw(g, source, 0, 0, w, h, 0, 0, w, h);
      drawn = true;
    } else {
      drawn = OwnCopy(copy, source, w, h, w, h);
    }
    REALUnlockObject(g);
  }
  if (drawn) {
    copying_ = true;
    *locked = GetPictureEditor(copy, forReading, false);
    copying_ = false;
  }
  REALUnlockObject(copy);
  return drawn;
}

REALpicture PictureEditor::RenderPictureWriter() {
  REALpicture result = nullptr;
  if (picture) {
    REALLockObject(picture);
    REALPictureClearCache(picture);
    result = picture;
  }
  Release();
  return result;
}
