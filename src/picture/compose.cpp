/*
 * Merges a picture and its separate mask into one new picture. CreatePictureWithMask bounds the
 * size, makes the result and its mask, then fills each through GraphicsDrawPicture, which prefers
 * the host's own drawing method and otherwise copies the raster.
 */
#include "picture/compose.h"

#include "host/entry_points.h"
#include "picture/editor.h"
#include "picture/resolution.h"

void GraphicsDrawPicture(REALpicture destination, REALpicture source, RBInteger w, RBInteger h, RBInteger sw,
                         RBInteger sh) {
  REALgraphics g = pluginPictureGraphicsGetter(destination);
  DrawPictureProc draw = nullptr;
  if (source && g) {
    draw = reinterpret_cast<DrawPictureProc>(REALLoadObjectMethod(g, kDrawPictureDeclaration));
  }
  if (draw) {
    draw(g, source, 0, 0, w, h, 0, 0, sw, sh);
  } else {
    OwnCopy(destination, source, w, h, sw, sh);
  }
  if (g) REALUnlockObject(g);
}

namespace {

// The picture's own size bounds the result: a header property the program
// changed, or a damaged image's shorter pictures, must not make it larger.
RBInteger Within(REALpicture picture, const char* side, RBInteger wanted) {
  RBInteger own = 0;
  // With an own width of 60, a wanted 80 becomes 60 and a wanted 50 stays 50. A size that can't be
  // read or isn't positive sets no bound.
  return REALGetPropValueInteger(picture, side, &own) && own > 0 && own < wanted ? own : wanted;
}

}  // namespace

REALpicture CreatePictureWithMask(REALpicture picture, REALpicture mask, RBInteger width, RBInteger height) {
  if (!picture) return nullptr;
  if (!mask) {
    // The caller releases the result in either case, so the shared picture needs a reference of
    // its own.
    REALLockObject(picture);
    return picture;
  }
  width = Within(picture, "Width", width);
  height = Within(picture, "Height", height);
  REALpicture result = newPicture(width, height, 32);
  if (!result) return nullptr;
  REALpicture resultMask = REALGetPictureMask(result, true);
  if (!resultMask) {
    REALUnlockObject(result);
    return nullptr;
  }
  GraphicsDrawPicture(result, picture, width, height, width, height);
  GraphicsDrawPicture(resultMask, mask, width, height, width, height);
  REALUnlockObject(resultMask);
  CopyPictureResolution(picture, result);  // the resolution travels with the pixels
  return result;
}
