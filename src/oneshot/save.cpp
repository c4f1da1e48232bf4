// One-call saving: a picture into a PNG string or file, through a writer
// record of its own that raises no events.
#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "oneshot/oneshot.h"
#include "writer/writer.h"

namespace {

// The image chunks after the rows, palette and header settings are in the
// record. A file takes the place of the old one only when WriteEnd has
// completed it (its bytes on the disk first); any failure before leaves the
// old file as it was.
bool WritePNG(PNGWriter& w, REALfolderItem file) {
  return OpenWriteDestination(w, file) && WriteInfo(w) && WriteRows(w) && WriteEnd(w) &&
         (!file || CloseDestination(w));
}

}  // namespace

bool SavePNG7(REALpicture picture, REALpicture mask, REALstring* result, REALfolderItem file, float gamma,
              bool interlace, RBInteger filter) {
  if (!picture) return false;
  PNGWriter w{};
  bool saved = Init(w, nullptr, nullptr) && LoadRGBPictureToRowPointers(w, picture, mask) &&
               SetHeader(w, interlace, filter, -1) && SetGamma(w, gamma) && WritePNG(w, file);
  if (saved && result) {
    *result = TakeMemoryData(w);
    saved = *result != nullptr;
  }
  Close(w);
  return saved;
}

bool SaveWithOwnMask(REALpicture picture, REALstring* result, REALfolderItem file, float gamma,
                     bool interlace, RBInteger filter) {
  if (!picture) return false;
  REALpicture mask = REALGetPictureMask(picture, false);
  bool saved = SavePNG7(picture, mask, result, file, gamma, interlace, filter);
  REALUnlockObject(mask);
  return saved;
}

bool Save8BitPNG7(REALpicture picture, REALarrayColor colors, REALfolderItem file, float gamma,
                  bool interlace, RBInteger filter) {
  if (!picture) return false;
  if (RefuseNil(colors, msg::kColorsNil)) return false;
  PNGWriter w{};
  bool saved = Init(w, nullptr, nullptr);
  if (saved) {
    FillPalette(w, colors);
    saved = LoadPalettePictureToRowPointers(w, picture) && SetHeader(w, interlace, filter, -1) &&
            SetPalette(w) && SetGamma(w, gamma) && WritePNG(w, file);
  }
  Close(w);
  return saved;
}

bool Save8BitPNGwithAlpha8(REALpicture picture, REALarrayColor colors, REALarrayInteger alphas,
                           REALfolderItem file, float gamma, bool interlace, RBInteger filter) {
  if (!picture) return false;
  if (RefuseNil(colors, msg::kColorsNil) || RefuseNil(alphas, msg::kAlphasNil)) return false;
  PNGWriter w{};
  bool saved = Init(w, nullptr, nullptr) && SetAlphaData(w, alphas, colors) &&
               LoadPalettePictureToRowPointers(w, picture) && SetHeader(w, interlace, filter, -1) &&
               SetAlphas(w) && SetPalette(w) && SetGamma(w, gamma) && WritePNG(w, file);
  Close(w);
  return saved;
}
