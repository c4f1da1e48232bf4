#include "picture/resolution.h"

#include <cmath>
#include <initializer_list>

#include "host/entry_points.h"

namespace {

constexpr const char* kHorizontal = "HorizontalResolution";
constexpr const char* kVertical = "VerticalResolution";

// As an Integer first, as the SDK's example does; as a Double when the host
// answers that the property is not an Integer.
void SetDPI(REALpicture picture, const char* name, double dpi) {
  if (REALSetPropValueInteger(picture, name, static_cast<RBInteger>(std::llround(dpi)))) return;
  REALSetPropValueDouble(picture, name, dpi);
}

}  // namespace

void SetPictureResolution(REALpicture picture, const PictureResolution& resolution) {
  if (!picture || !resolution.known) return;
  SetDPI(picture, kHorizontal, resolution.horizontal);
  SetDPI(picture, kVertical, resolution.vertical);
}

void CopyPictureResolution(REALpicture from, REALpicture to) {
  for (const char* name : {kHorizontal, kVertical}) {
    RBInteger whole = 0;
    double dpi = 0;
    if (REALGetPropValueInteger(from, name, &whole)) {
      SetDPI(to, name, static_cast<double>(whole));
    } else if (REALGetPropValueDouble(from, name, &dpi)) {
      SetDPI(to, name, dpi);
    }
  }
}
