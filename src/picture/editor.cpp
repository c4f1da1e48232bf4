/*
 * Locks a host picture and lays a cursor over its 4-byte pixels. GetPictureEditor releases what
 * was held, chooses a picture kind from the process-wide host flags and passes the locked
 * description to Take, which fills the fields or unlocks it again. When the desktop lock fails on
 * a plain read, the picture is drawn into a new one and that copy is locked instead. Release
 * undoes a lock; it runs before a new one, on destruction and when RenderPictureWriter hands the
 * picture out.
 */
#include "picture/editor.h"

#include <cstddef>
#include <cstdint>

#include "host/entry_points.h"
#include "picture/description_lock.h"
#include "picture/picture_host.h"
#include "picture/picture_kinds.h"

// The host's records as a 32-bit host lays them out.
static_assert(sizeof(void*) != 4 || sizeof(REALpictureDescription) == 24, "description record");

namespace {

// Decided once a host answers; asked again on the next call otherwise.
void AskHostKind(PictureHost& host) {
  if (host.desktop || host.console) return;
  bool desktop = pluginObjectType("Application") != nullptr;
  bool web = pluginObjectType("WebApplication") != nullptr;
  bool console = pluginObjectType("ConsoleApplication") != nullptr;
  // Desktop wins when several of the classes are registered. With none of them both flags stay 0,
  // and GetPictureEditor tries the desktop kind first, then the console kind.
  if (desktop) {
    host.desktop = 1;
  } else if (web || console) {
    host.console = 1;
  }
}

bool HasAlphaChannel(REALpicture picture) {
  bool value = false;
  return REALGetPropValueBool(picture, "HasAlphaChannel", &value) && value;
}

// A property the host cannot give counts as 0, which ReadThroughCopy refuses as a size.
RBInteger IntegerProperty(REALpicture picture, const char* name) {
  RBInteger value = 0;
  return REALGetPropValueInteger(picture, name, &value) ? value : 0;
}

}  // namespace

PictureEditor::~PictureEditor() { Release(); }
PictureReader::~PictureReader() = default;
PictureWriter::~PictureWriter() = default;

void PictureEditor::Release() {
  // Comes first because it needs kind_ and a description that is still locked.
  if (descriptionLocked && forWriting && kind_ && kind_->written) kind_->written(description.data);
  kind_ = nullptr;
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
  rowBytes = width = height = bytesPerPixel = row = 0;
  cursor = nullptr;
  base = nullptr;
  rowTable = nullptr;
  forWriting = false;
  SetFormat(PixelFormat::Rgbx, false);
}

void PictureEditor::SetFormat(PixelFormat format, bool alphaChannel) {
  pixelFormat = format;
  layout_ = LayoutOf(format);
  hasAlphaChannel = alphaChannel && layout_.alpha != AlphaKind::None;
}

bool PictureEditor::GetPictureEditor(REALpicture source, signed char forReading, signed char openForWriting) {
  Release();
  if (!source) return false;
  forWriting = openForWriting != 0;
  PictureHost& host = CurrentPictureHost();
  AskHostKind(host);
  bool hasAlpha = HasAlphaChannel(source);

  if (!host.console) {
    const PictureKindRow& kind = *host.desktopKind;
    if (LockDescription(source, &description, kind.kind)) {
      // A lock that worked settles the kind of host even if no class was found.
      host.desktop = 1;
      return Take(source, kind, hasAlpha);
    }
    // A copy can stand in only for reading, as writes to it would not reach source. Once a copy
    // was drawn its result is final, locked or not.
    if (!hasAlpha && forReading && !forWriting && !copying_) {
      bool locked = false;
      if (ReadThroughCopy(source, forReading, &locked)) return locked;
    }
  }
  if (host.desktop) return false;

  const PictureKindRow& kind = ConsoleKind();
  if (!LockDescription(source, &description, kind.kind)) return false;
  host.console = 1;
  return Take(source, kind, hasAlpha);
}

bool PictureEditor::Take(REALpicture source, const PictureKindRow& kind, bool hasAlpha) {
  LockedPixels pixels;
  // A lock answered with another kind than asked is not trusted.
  bool ok = description.kind == static_cast<uint32_t>(kind.kind) && description.data != nullptr &&
            kind.read(description, hasAlpha, &pixels);
  // The cursor walks width pixels of 4 bytes on each of height rows, all in
  // int32 fields: pixels that cannot hold that are refused.
  ok = ok && pixels.width <= INT32_MAX / 4 && pixels.height <= INT32_MAX && pixels.bytesPerRow <= INT32_MAX &&
       pixels.bytesPerRow >= pixels.width * 4 &&
       (pixels.rows != nullptr || pixels.data != nullptr || pixels.width == 0 || pixels.height == 0);
  // The widest row accepted is 536870911 pixels, or 2147483644 bytes, which still fits int32. A
  // width of 100 needs at least 400 bytes a row; longer rows pass.
  if (!ok) {
    unlockPictureDescription(source);
    return false;
  }
  // The editor's own reference, dropped in Release; a refused picture gets none.
  REALLockObject(source);
  picture = source;
  descriptionLocked = true;
  kind_ = &kind;
  SetFormat(pixels.format, pixels.alpha);
  rowBytes = static_cast<int32_t>(pixels.bytesPerRow);
  rowTable = pixels.rows;
  base = pixels.data;
  cursor = pixels.data;
  bytesPerPixel = 4;
  width = static_cast<int32_t>(pixels.width);
  height = static_cast<int32_t>(pixels.height);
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
    if (auto draw = reinterpret_cast<DrawPictureProc>(REALLoadObjectMethod(g, kDrawPictureDeclaration))) {
      draw(g, source, 0, 0, w, h, 0, 0, w, h);
      drawn = true;
    } else {
      // Without a draw method only libgd rasters of equal size can be copied.
      drawn = OwnCopy(copy, source, w, h, w, h);
    }
    REALUnlockObject(g);
  }
  if (drawn) {
    copying_ = true;
    *locked = GetPictureEditor(copy, forReading, false);
    copying_ = false;
  }
  // Take holds its own reference on a locked copy, so the copy outlives this one.
  REALUnlockObject(copy);
  return drawn;
}

REALpicture PictureEditor::RenderPictureWriter() {
  REALpicture result = nullptr;
  if (picture) {
    // This reference goes to the caller; Release below drops the editor's own.
    REALLockObject(picture);
    REALPictureClearCache(picture);
    result = picture;
  }
  Release();
  return result;
}
