#include "picture/resolution.h"

#include <initializer_list>

#include "host/entry_points.h"

namespace {

constexpr const char* kHorizontal = "HorizontalResolution";
constexpr const char* kVertical = "VerticalResolution";

}  // namespace

void SetPictureResolution(REALpicture picture, const PictureResolution& resolution) {
  if (!picture || !resolution.known) return;
  REALSetPropValueInteger(picture, kHorizontal, resolution.horizontal);
  REALSetPropValueInteger(picture, kVertical, resolution.vertical);
}

void CopyPictureResolution(REALpicture from, REALpicture to) {
  for (const char* name : {kHorizontal, kVertical}) {
    RBInteger dpi = 0;
    if (REALGetPropValueInteger(from, name, &dpi)) REALSetPropValueInteger(to, name, dpi);
  }
}
