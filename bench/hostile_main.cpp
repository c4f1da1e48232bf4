// pngzux_hostile: what inputs built to cost far more than they weigh cost
// the plugin: time and peak resident memory of each case, at growing input
// sizes N, against the bound 64 MiB + 64 x N. Peak memory is the kernel's
// high-water mark, reset before each call, so it counts everything the
// call touched (plugin, libpng, zlib, the stand-in host's pictures).
//
//   pngzux_hostile
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hostile_inputs.h"
#include "peak_memory.h"
#include "plugin.h"
#include "png_chunks.h"
#include "pngzux/declarations.h"

namespace {

struct Figure {
  double ms;
  double peakMiB;
  bool ok;
};

Figure Measure(const std::function<bool()>& call) {
  Figure best{1e300, 0, false};
  for (int run = 0; run < 3; ++run) {
    pngtest::PeakMemory memory;
    memory.Start();
    auto start = std::chrono::steady_clock::now();
    bool ok = call();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double peak = memory.Growth() / 1048576.0;
    if (ms < best.ms) best.ms = ms;
    if (peak > best.peakMiB) best.peakMiB = peak;
    best.ok = ok;
  }
  return best;
}

void Row(const std::string& what, size_t n, const Figure& f) {
  double bound = 64.0 + 64.0 * n / 1048576.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("| %-44s | %11zu | %-7s | %9.1f | %9.1f | %9.1f | %-4s |\n", what.c_str(), n,
              f.ok ? "decoded" : "refused", f.ms, f.peakMiB, bound, f.peakMiB <= bound ? "yes" : "NO");
}

}  // namespace

int main() {
  bench::Plugin plugin;
  standin::Host& host = plugin.host();
  auto load = [&](const std::string& png) {
    return [&host, &plugin, png] {
      REALstring data = host.NewString(png, kEncodingNone);
      REALobject picture = plugin.LoadPicture(data);
      host.Release(data);
      if (picture) host.Release(picture);
      return picture != nullptr;
    };
  };
  auto special = [&](const std::string& cgbi) {
    return [&host, &plugin, cgbi] {
      REALstring data = host.NewString(cgbi, kEncodingNone);
      bool ok = plugin.OpenSpecialData(data);
      host.Release(data);
      return ok;
    };
  };

  // A PNGReaderZUX, which reads the texts: OpenData, ApplyOptions, ReadPicture.
  auto read = [&](const std::string& png, bool allowDamaged) {
    return [&host, png, allowDamaged] {
      namespace r = pngzux::reader;
      REALobject reader = host.NewObject(r::kClass);
      host.Set(reader, r::kAllowDamaged, allowDamaged);
      REALstring data = host.NewString(png, kEncodingNone);
      bool ok = host.Call<bool>(reader, r::kOpenData, data) &&
                host.Call<bool>(reader, r::kApplyOptions, 0.0, -1.0) &&
                host.Call<bool>(reader, r::kReadPicture);
      host.Release(data);
      host.Release(reader);
      return ok;
    };
  };

  std::printf("| %-44s | %11s | %-7s | %9s | %9s | %9s | %-4s |\n",
              "case (PNGStringToPNGPictureZUX, OpenSpecialData)", "N bytes", "result", "ms", "peak MiB",
              "bound MiB", "held");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(13, '-').c_str(),
              std::string(9, '-').c_str(), std::string(11, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(6, '-').c_str());
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf", "iCCP", "prVt"}) {
    std::string png = hostile::HugeChunkPng(type);
    Row(std::string(type) + " claiming 2^31-1 bytes", png.size(), Measure(load(png)));
  }
  for (size_t mb : {1, 10, 100}) {
    std::string png = hostile::ExtraImageDataPng(mb << 20);
    Row(std::to_string(mb) + " MB of image data after a 1 x 1 image", png.size(), Measure(load(png)));
  }
  // Claims more than the data can fill at deflate's best ratio: refused
  // before inflating (from about 33 MB of data on, the claim is no longer
  // beyond the ratio, and the header must claim a larger image than this).
  for (size_t mb : {1, 8, 16}) {
    std::string bomb = hostile::CgbiBomb(mb << 20);
    Row(std::to_string(mb) + " MB CgBI bomb, 65535 x 65535 x 16-bit", bomb.size(), Measure(special(bomb)));
  }
  // A claim the data can fill is converted (a flat image that large is a
  // real image); the cost follows the image's own size, at most about 1032
  // times the data's.
  for (unsigned rows : {250u, 1000u}) {
    std::string bomb = hostile::CgbiBomb(1 << 20, 65535, rows, 16);
    Row("1 MB CgBI, 65535 x " + std::to_string(rows) + " x 16-bit (" +
            std::to_string(65535ull * 8 * rows >> 20) + " MiB image)",
        bomb.size(), Measure(special(bomb)));
  }
  for (size_t mb : {1, 8, 64}) {
    std::string bomb = hostile::CgbiBomb(mb << 20, 1024, 1024, 8);
    Row(std::to_string(mb) + " MB CgBI bomb, 1024 x 1024 x 8-bit", bomb.size(), Measure(special(bomb)));
  }
  // Compressed texts that each inflate to almost 8,000,000 bytes: past
  // MaxMetadataBytes (64 MiB) the rest are dropped.
  for (size_t count : {100, 200, 1000}) {
    std::string png = hostile::TextBombPng(count);
    Row(std::to_string(count) + " zTXt of 8 MB, PNGReaderZUX", png.size(), Measure(read(png, false)));
  }
  {
    std::string png = hostile::TextBombPng(100, "iTXt");
    Row("100 iTXt of 8 MB, PNGReaderZUX", png.size(), Measure(read(png, false)));
    png = hostile::TextBombPng(100, "zTXt", true);
    Row("100 zTXt of 8 MB after the image, PNGReaderZUX", png.size(), Measure(read(png, false)));
    png = hostile::TextBombPng(100, "zTXt", false, 7999000, '\0');
    Row("100 zTXt of 8 MB of zero bytes, PNGReaderZUX", png.size(), Measure(read(png, false)));
  }
  // Headers that claim far more than their image data can hold.
  struct Short {
    const char* what;
    int depth;
    bool interlaced;
  } shorts[] = {{"8000 x 8000 RGBA, 2 rows", 8, false},
                {"8000 x 8000 RGBA 16-bit, 2 rows", 16, false},
                {"8000 x 8000 RGBA Adam7, 2 rows", 8, true}};
  for (const Short& c : shorts) {
    std::string png = hostile::ShortImagePng(8000, 8000, 2, c.depth, 6, c.interlaced);
    Row(std::string(c.what) + ", loader", png.size(), Measure(load(png)));
    Row(std::string(c.what) + ", reader", png.size(), Measure(read(png, false)));
    Row(std::string(c.what) + ", AllowDamaged", png.size(), Measure(read(png, true)));
  }
  std::vector<std::string> problems = plugin.Finish();
  for (const std::string& p : problems) std::fprintf(stderr, "host: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}
