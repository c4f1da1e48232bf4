/*
 * Draws one picture into another through the host's Graphics object, with the raw raster copy as
 * fallback. A masked picture is built from two such draws: one into a new 32-bit picture, one into
 * that picture's own mask.
 */
#include "picture/compose.h"

#include "host/entry_points.h"
#include "picture/editor.h"

void GraphicsDrawPicture(REALpicture destination, REALpicture source, RBInteger w, RBInteger h,
                         RBInteger sw, RBInteger sh) {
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

REALpicture CreatePictureWithMask(REALpicture picture, REALpicture mask, RBInteger width,
                                  RBInteger height) {
  if (!picture) return nullptr;
  if (!mask) {
    // The caller gets one reference on either path, so the unmasked picture needs an extra one.
    REALLockObject(picture);
    return picture;
  }
  REALpicture result = newPicture(width, height, 32);
  if (!result) return nullptr;
  REALpicture resultMask = REALGetPictureMask(result, true);
  if (!resultMask) {
    REALUnlockObject(result);
    return nullptr;
  }
  GraphicsDrawPicture(result, picture, width, height, width, height);
  GraphicsDrawPicture(resultMask, mask, width, height, width, height);
  // Only the mask's reference is dropped here; result's passes to the caller.
  REALUnlockObject(resultMask);
  return result;
}
