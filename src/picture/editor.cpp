#include "picture/editor.h"

#include <cstddef>
#include <cstdint>

#include "host/entry_points.h"
#include "picture/bitmap_context.h"
#include "picture/description_lock.h"
#include "picture/host_kind.h"

// The host's records as a 32-bit host lays them out.
static_assert(sizeof(void*) != 4 || sizeof(REALpictureDescription) == 24, "description record");
static_assert(sizeof(void*) != 4 || (offsetof(REALhostRaster, valid) == 7224 &&
                                     offsetof(REALhostRaster, rowTable) == 7228),
              "host raster record");

signed char IsDesktop = 0;
signed char IsConsole = 0;

void ResetHostKindForTesting() {
  IsDesktop = 0;
  IsConsole = 0;
}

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
}

bool PictureEditor::GetPictureEditor(REALpicture source, signed char forReading,
                                     signed char openForWriting) {
  Release();
  if (!source) return false;
  forWriting = openForWriting != 0;
  AskHostKind();
  bool hasAlpha = HasAlphaChannel(source);

  if (!IsConsole) {
    if (LockDescription(source, &description, kPictureDescBitmapContext)) {
      IsDesktop = 1;
      return TakeBitmapContext(source, hasAlpha);
    }
    if (!hasAlpha && forReading && !forWriting && !copying_) {
      bool locked = false;
      if (ReadThroughCopy(source, forReading, &locked)) return locked;
    }
  }
  if (IsDesktop) return false;

  if (!LockDescription(source, &description, kPictureDescHostRaster)) return false;
  IsConsole = 1;
  return TakeHostRaster(source);
}

bool PictureEditor::TakeBitmapContext(REALpicture source, bool hasAlpha) {
  CGContextRef context = static_cast<CGContextRef>(description.data);
  bool ok = description.kind == kPictureDescBitmapContext && context != nullptr;
  void* pixels = nullptr;
  size_t bitsPerPixel = 0, contextWidth = 0, contextHeight = 0, bytesPerRow = 0;
  uint32_t alphaInfo = 0;
  if (ok) {
    pixels = CGBitmapContextGetData(context);
    bitsPerPixel = CGBitmapContextGetBitsPerPixel(context);
    contextWidth = CGBitmapContextGetWidth(context);
    contextHeight = CGBitmapContextGetHeight(context);
    bytesPerRow = CGBitmapContextGetBytesPerRow(context);
    alphaInfo = static_cast<uint32_t>(CGBitmapContextGetAlphaInfo(context)) & 7;
    ok = hasAlpha ? (alphaInfo == 1 || alphaInfo == 2) : (alphaInfo >= 1 && alphaInfo <= 6);
  }
  ok = ok && bitsPerPixel == 32;
  // The cursor walks width pixels of 4 bytes on each of height rows, all in
  // int32 fields: a context that cannot hold that is refused.
  ok = ok && contextWidth <= INT32_MAX / 4 && contextHeight <= INT32_MAX &&
       bytesPerRow <= INT32_MAX && bytesPerRow >= contextWidth * 4 &&
       (pixels != nullptr || contextWidth == 0 || contextHeight == 0);
  if (!ok) {
    unlockPictureDescription(source);
    return false;
  }
  REALLockObject(source);
  picture = source;
  descriptionLocked = true;
  pixelFormat = static_cast<int32_t>(alphaInfo);
  rowBytes = static_cast<int32_t>(bytesPerRow);
  base = pixels;
  cursor = static_cast<uint8_t*>(pixels);
  bytesPerPixel = 4;
  width = static_cast<int32_t>(contextWidth);
  height = static_cast<int32_t>(contextHeight);
  row = 0;
  return true;
}

bool PictureEditor::TakeHostRaster(REALpicture source) {
  const REALhostRaster* raster = static_cast<const REALhostRaster*>(description.data);
  bool ok = description.kind == kPictureDescHostRaster && raster != nullptr && raster->zero == 0 &&
            raster->rowTable != nullptr && raster->valid != 0;
  // The row table has the record's rows of the record's width; the
  // description may not promise more.
  ok = ok && description.width >= 0 && description.height >= 0 &&
       description.width <= raster->width && description.height <= raster->height &&
       description.width <= INT32_MAX / 4;
  if (!ok) {
    unlockPictureDescription(source);
    return false;
  }
  REALLockObject(source);
  picture = source;
  descriptionLocked = true;
  pixelFormat = kPixelHostRaster;
  width = description.width;
  rowBytes = width * 4;
  bytesPerPixel = 4;
  height = description.height;
  rowTable = raster->rowTable;
  base = raster->height > 0 ? rowTable[0] : nullptr;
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
