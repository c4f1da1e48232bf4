// The one-call loaders on arbitrary data: PNGStringToPNGPictureZUX,
// PNGStringToPictureZUX and FolderItem.OpenAsPNGZUX. The first byte picks
// the loader, the gamma and AllowDamaged; the rest is the PNG data. One
// choice loads the same bytes from a string and from a file: both must
// give the same result.
#include "harness.h"
#include "pngzux/declarations.h"

namespace {

constexpr auto& kToPNGPicture = pngzux::global::kStringToPNGPicture;
constexpr auto& kToPicture = pngzux::global::kStringToPicture;
constexpr auto& kOpenAsPNG = pngzux::folderitem::kOpenAsPNG;

// Looks at what a PNGPictureZUX holds, as a program would, then drops it.
void Inspect(REALobject result) {
  standin::Host& host = fuzz::Host();
  if (!result) return;
  RBInteger width = host.GetInteger(result, "Width"), height = host.GetInteger(result, "Height");
  REALpicture pict = host.GetObject(result, "Pict");
  if (pict && (host.Width(pict) != width || host.Height(pict) != height))
    fuzz::Fail("PNGPictureZUX size differs from its picture");
  REALpicture combined = fuzz::CallIf<REALpicture>(result, pngzux::reader::kCombine, nullptr);
  if (combined) host.Release(combined);
  host.Release(result);
}

// Whether two PNGPictureZUX results agree: both nil, or the same size with
// the same pixels and masks (compared over a corner, to bound the time).
bool Same(REALobject a, REALobject b) {
  standin::Host& host = fuzz::Host();
  if (!a || !b) return !a && !b;
  RBInteger w = host.GetInteger(a, "Width"), h = host.GetInteger(a, "Height");
  if (w != host.GetInteger(b, "Width") || h != host.GetInteger(b, "Height")) return false;
  for (const char* property : {"Pict", "Mask"}) {
    REALpicture pa = host.GetObject(a, property), pb = host.GetObject(b, property);
    if (!pa || !pb) {
      if (pa || pb) return false;
      continue;
    }
    for (int y = 0; y < h && y < 64; ++y)
      for (int x = 0; x < w && x < 64; ++x) {
        standin::Pixel p = host.GetPixel(pa, x, y), q = host.GetPixel(pb, x, y);
        if (p.red != q.red || p.green != q.green || p.blue != q.blue) return false;
      }
  }
  return true;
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
    case 3: {
      // Damaged data may end differently (zero bytes past a string's end, a
      // read error at a file's), so only whole images are compared.
      if (!fuzz::WriteScratch(png)) break;
      REALstring s = host.NewString(png, kEncodingNone);
      REALobject fromString = host.CallGlobal<REALobject>(kToPNGPicture, s, gamma, false);
      REALfolderItem file = host.NewFolderItem(fuzz::ScratchPath());
      REALobject fromFile = host.CallExtension<REALobject>(file, kOpenAsPNG, gamma, false);
      if (!Same(fromString, fromFile)) fuzz::Fail("a string and a file of the same bytes load differently");
      Inspect(fromString);
      Inspect(fromFile);
      host.Release(file);
      host.Release(s);
      break;
    }
    case 0: {
      REALstring s = host.NewString(png, kEncodingNone);
      Inspect(host.CallGlobal<REALobject>(kToPNGPicture, s, gamma, allowDamaged));
      host.Release(s);
      break;
    }
    case 1: {
      void* f = host.FindGlobal(kToPicture);
      if (!f) break;  // desktop only
      REALstring s = host.NewString(png, kEncodingNone);
      REALpicture picture =
          reinterpret_cast<REALpicture (*)(REALstring, float, bool)>(f)(s, gamma, allowDamaged);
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
  fuzz::Check(data, size);
  return 0;
}
