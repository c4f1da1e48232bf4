// One-call saving: a picture into a PNG string or file, through a writer
// record of its own that raises no events.
#include "host/entry_points.h"
#include "host/messages.h"
#include "host/services.h"
#include "oneshot/functions.h"
#include "writer/writer.h"

namespace {

// The image chunks after the rows, palette and header settings are in the
// record. A file takes the place of the old one only when WriteEnd has
// completed it (its bytes on the disk first); any failure before leaves the
// old file as it was.
bool WritePNG(PNGWriter& w, REALfolderItem file) {
  // The chain stops at the first step that fails, so CloseDestination runs only for a file, and
  // only after WriteEnd has succeeded. With a nil file the last term is true without closing
  // anything, which leaves the bytes in the record for SavePNG7 to take.
  return OpenWriteDestination(w, file) && WriteInfo(w) && WriteRows(w) && WriteEnd(w) &&
         (!file || CloseDestination(w));
}

// The nil file makes SavePNG7 write to memory. Its return value can be ignored: result is set only
// by TakeMemoryData, so every failure comes back as nil.
REALstring SaveToString(REALpicture pic, REALpicture mask, float gamma, bool interlace,
                        RBInteger filter) {
  if (!pic) return nullptr;
  REALstring result = nullptr;
  SavePNG7(pic, mask, &result, nullptr, gamma, interlace, filter);
  return result;
}

// With the mask the picture already has; none is made for it.
REALstring SaveToStringWithOwnMask(REALpicture pic, float gamma, bool interlace,
                                   RBInteger filter) {
  if (!pic) return nullptr;
  REALpicture mask = REALGetPictureMask(pic, false);
  REALstring result = SaveToString(pic, mask, gamma, interlace, filter);
  // The reference from REALGetPictureMask is ours, and it is given back only now because the save
  // reads the mask.
  REALUnlockObject(mask);
  return result;
}

// A nil picture ends here, before a writer exists or the destination is opened, so a file already
// there is not touched.
bool SaveToFile(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma,
                bool interlace, RBInteger filter) {
  return pic && SavePNG7(pic, mask, nullptr, file, gamma, interlace, filter);
}

bool SaveToFileWithOwnMask(REALfolderItem file, REALpicture pic, float gamma, bool interlace,
                           RBInteger filter) {
  if (!pic) return false;
  REALpicture mask = REALGetPictureMask(pic, false);
  bool saved = SaveToFile(file, pic, mask, gamma, interlace, filter);
  REALUnlockObject(mask);
  return saved;
}

}  // namespace

bool SavePNG7(REALpicture picture, REALpicture mask, REALstring* result, REALfolderItem file,
              float gamma, bool interlace, RBInteger filter) {
  PNGWriter w{};
  // The settings must be in the record before WritePNG writes from it. WritePNG also opens the
  // destination, so a picture that fails to load or a refused setting stops the save before any
  // file is involved.
  bool saved = Init(w, nullptr, nullptr, nullptr) && LoadRGBPictureToRowPointers(w, picture, mask) &&
               SetHeader(w, interlace, filter, -1) && SetGamma(w, gamma) && WritePNG(w, file);
  // The bytes must be taken before Close ends the record. A nil string here turns a finished write
  // into a failure.
  if (saved && result) {
    *result = TakeMemoryData(w);
    saved = *result != nullptr;
  }
  // Reached on success and failure alike, even when Init failed, so no step above may return
  // early.
  Close(w);
  return saved;
}

bool Save8BitPNG7(REALpicture picture, REALarrayColor colors, REALfolderItem file, float gamma,
                  bool interlace, RBInteger filter) {
  // Checked before the record exists, so this return needs no Close.
  if (RefuseNil(colors, msg::kColorsNil)) return false;
  PNGWriter w{};
  bool saved = Init(w, nullptr, nullptr, nullptr);
  if (saved) {
    // The loader below gets only the record and the picture, so the colours have to be in the
    // record first.
    FillPalette(w, colors);
    saved = LoadPalettePictureToRowPointers(w, picture) && SetHeader(w, interlace, filter, -1) &&
            SetPalette(w) && SetGamma(w, gamma) && WritePNG(w, file);
  }
  Close(w);
  return saved;
}

bool Save8BitPNGwithAlpha8(REALpicture picture, REALarrayColor colors, REALarrayInteger alphas,
                           REALfolderItem file, float gamma, bool interlace, RBInteger filter) {
  PNGWriter w{};
  // SetAlphaData takes the place of FillPalette here: it receives the alphas together with the
  // colours, and it too runs before the pixels are loaded.
  bool saved = Init(w, nullptr, nullptr, nullptr) && SetAlphaData(w, alphas, colors) &&
               LoadPalettePictureToRowPointers(w, picture) &&
               SetHeader(w, interlace, filter, -1) && SetAlphas(w) && SetPalette(w) &&
               SetGamma(w, gamma) && WritePNG(w, file);
  Close(w);
  return saved;
}

// Gives the same result as PictureToPNGStringZUX4(pic, gamma, false, -1): the picture's own mask,
// no interlacing, filter -1.
REALstring PictureToPNGStringZUX2(REALpicture pic, float gamma) {
  return SaveToStringWithOwnMask(pic, gamma, false, -1);
}

// The mask is passed on as given; when it is nil, the picture's own mask is not fetched in its
// place.
REALstring PictureToPNGStringZUX3(REALpicture pic, REALpicture mask, float gamma) {
  return SaveToString(pic, mask, gamma, false, -1);
}

REALstring PictureToPNGStringZUX4(REALpicture pic, float gamma, bool interlace, RBInteger filter) {
  return SaveToStringWithOwnMask(pic, gamma, interlace, filter);
}

REALstring PictureToPNGStringZUX5(REALpicture pic, REALpicture mask, float gamma, bool interlace,
                                  RBInteger filter) {
  return SaveToString(pic, mask, gamma, interlace, filter);
}

// The file counterpart of PictureToPNGStringZUX2, with the same fixed interlace and filter values.
bool SaveAsPNGZUX3(REALfolderItem file, REALpicture pic, float gamma) {
  return SaveToFileWithOwnMask(file, pic, gamma, false, -1);
}

bool SaveAsPNGZUX4(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma) {
  return SaveToFile(file, pic, mask, gamma, false, -1);
}

bool SaveAsPNGZUX5(REALfolderItem file, REALpicture pic, float gamma, bool interlace,
                   RBInteger filter) {
  return SaveToFileWithOwnMask(file, pic, gamma, interlace, filter);
}

bool SaveAsPNGZUX6(REALfolderItem file, REALpicture pic, REALpicture mask, float gamma,
                   bool interlace, RBInteger filter) {
  return SaveToFile(file, pic, mask, gamma, interlace, filter);
}

// The picture is tested first, so a nil picture returns false without an exception even when
// colors is nil too.
bool SaveAs8BitPNGZUX4(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma) {
  return pic && Save8BitPNG7(pic, colors, file, gamma, false, -1);
}

bool SaveAs8BitPNGwithAlphaZUX5(REALfolderItem file, REALpicture pic, REALarrayColor colors,
                                REALarrayInteger alphas, float gamma) {
  return pic && Save8BitPNGwithAlpha8(pic, colors, alphas, file, gamma, false, -1);
}

bool SaveAs8BitPNGZUX6(REALfolderItem file, REALpicture pic, REALarrayColor colors, float gamma,
                       bool interlace, RBInteger filter) {
  return pic && Save8BitPNG7(pic, colors, file, gamma, interlace, filter);
}

// Same order as in the shorter form: a nil picture returns false before either array is looked at.
bool SaveAs8BitPNGwithAlphaZUX7(REALfolderItem file, REALpicture pic, REALarrayColor colors,
                                REALarrayInteger alphas, float gamma, bool interlace,
                                RBInteger filter) {
  return pic && Save8BitPNGwithAlpha8(pic, colors, alphas, file, gamma, interlace, filter);
}
