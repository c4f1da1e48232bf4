// The one-call loaders on arbitrary data: PNGStringToPNGPictureZUX,
// PNGStringToPictureZUX and FolderItem.OpenAsPNGZUX. The first byte picks
// the loader, the gamma and AllowDamaged; the rest is the PNG data.
#include "harness.h"

namespace {

const char kToPNGPicture[] =
    "PNGStringToPNGPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as PNGPictureZUX";
const char kToPicture[] =
    "PNGStringToPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as picture";
const char kOpenAsPNG[] = "OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX";

// Looks at what a PNGPictureZUX holds, as a program would, then drops it.
void Inspect(REALobject result) {
  standin::Host& host = fuzz::Host();
  if (!result) return;
  RBInteger width = host.GetInteger(result, "Width"), height = host.GetInteger(result, "Height");
  REALpicture pict = host.GetObject(result, "Pict");
  if (pict && (host.Width(pict) != width || host.Height(pict) != height))
    fuzz::Fail("PNGPictureZUX size differs from its picture");
  REALpicture combined = fuzz::CallIf<REALpicture>(result, "CombinePictureWithMask as picture", nullptr);
  if (combined) host.Release(combined);
  host.Release(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::Host& host = fuzz::Host();
  fuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  float gamma = float(fuzz::kGammas[(choice >> 2) % 12]);
  bool allowDamaged = choice & 0x80;
  std::string png = in.Rest();

  switch (choice & 3) {
    case 0:
    case 3: {
      REALstring s = host.NewString(png, kEncodingNone);
      Inspect(host.CallGlobal<REALobject>(kToPNGPicture, s, gamma, allowDamaged));
      host.Release(s);
      break;
    }
    case 1: {
      void* f = host.FindGlobal(kToPicture);
      if (!f) break;  // desktop only
      REALstring s = host.NewString(png, kEncodingNone);
      REALpicture picture = reinterpret_cast<REALpicture (*)(REALstring, float, bool)>(f)(s, gamma, allowDamaged);
      if (picture) host.Release(picture);
      host.Release(s);
      break;
    }
    case 2: {
      if (!fuzz::WriteScratch(png)) break;
      REALfolderItem file = host.NewFolderItem(fuzz::ScratchPath());
      Inspect(host.CallExtension<REALobject>(file, kOpenAsPNG, gamma, allowDamaged));
      host.Release(file);
      break;
    }
  }
  fuzz::Check();
  return 0;
}
