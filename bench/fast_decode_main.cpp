// libpng against libpng fed by the fast decode path (src/reader/
// fast_decode.h), both to 8-bit RGBA as the reader sets libpng up, and
// against the plugin's one-call decode (PNGStringToPNGPictureZUX, which
// makes the host's picture and mask), with its fast path and with plain
// libpng (PNGZUX_DECODE=plain), and PNGStringToPictureZUX (one picture with
// its own mask), from memory: the wall time and the CPU time
// of every thread of the process, medians over interleaved repetitions, then
// the ratios to libpng (the peak heap of both is pngzux_memory's). Options:
//   --gimp=DIR   also every PNG over 40 KiB under DIR (scripts/bench.sh
//                --fast-decode installs Debian's gimp-help-en for it)
//   --plugin     only libpng into a new image and the plugin's one-call
//                decode
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codecs.h"
#include "file_util.h"
#include "images.h"
#include "plugin.h"
#include "reader/fast_decode.h"
#include "reader/stream_inflater.h"

namespace {

struct Image {
  std::string name;
  std::vector<std::string> files;  // one, or a set decoded one after another
  uint64_t pixels = 0;
  std::vector<REALstring> strings;  // the files as host strings, for the plugin
};

// kLibpng decodes into one buffer made before the timing, as the component
// does; kLibpngNew into a new image each time, with the file's gamma, as a
// program would and as the plugin's one-call decode does (its pictures are
// new each time).
enum class Side { kLibpng, kComponent, kLibpngNew, kPlugin, kPluginPlain, kPluginPicture };

struct Way {
  const char* name;
  Side side;
  unsigned threads;
};
// "auto" is the component's own choice: small images keep their image data
// unchanged, middling ones inflate inline, large ones on a second thread.
// The plugin's one-call decode chooses as Threads 0 does.
const Way kWays[] = {{"libpng", Side::kLibpng, 0},
                     {"fast 2 threads", Side::kComponent, 2},
                     {"fast 1 thread", Side::kComponent, 1},
                     {"fast auto", Side::kComponent, 0},
                     {"libpng, new image", Side::kLibpngNew, 0},
                     {"plugin one-call", Side::kPlugin, 0},
                     {"plugin one-call, plain", Side::kPluginPlain, 0},
                     {"one picture with its mask", Side::kPluginPicture, 0}};
const Way& kLibpngNewWay = kWays[4];

bool Compared(const Way& way, bool plugin) {
  return plugin
             ? way.side == Side::kPlugin || way.side == Side::kPluginPlain || way.side == Side::kPluginPicture
             : way.side == Side::kComponent;
}

bench::Plugin* gPlugin = nullptr;
bool gPluginOnly = false;

void AskForPlainDecode(bool plain) {
  if (plain) {
    setenv("PNGZUX_DECODE", "plain", 1);
  } else {
    unsetenv("PNGZUX_DECODE");
  }
}

uint64_t gFallbacks = 0;

void AttachFast(png_structp png, void* context) { AttachFastDecode(static_cast<FastDecode*>(context), png); }

// One decode of one file, into `image` (at least width * height * 4 bytes).
// A fast decode that falls back reads again through plain libpng, as the
// reader will.
bool DecodeOnce(const std::string& png, REALstring string, const Way& way, uint8_t* image) {
  bench::DecodedSize size;
  if (way.side == Side::kPlugin || way.side == Side::kPluginPlain) {
    REALobject loaded = gPlugin->LoadPicture(string);
    if (loaded) gPlugin->host().Release(loaded);
    return loaded != nullptr;
  }
  if (way.side == Side::kPluginPicture) {
    REALpicture picture = gPlugin->LoadPictureWithMask(string);
    if (picture) gPlugin->host().Release(picture);
    return picture != nullptr;
  }
  if (way.side == Side::kLibpngNew) {
    uint8_t* pixels = bench::LibpngDecode(png, bench::Gamma::FileGamma, nullptr, &size);
    free(pixels);
    return pixels != nullptr;
  }
  if (way.side == Side::kLibpng) return bench::LibpngDecode(png, bench::Gamma::Off, image, &size) != nullptr;
  FastDecodeOptions options;
  options.Threads = way.threads;
  FastDecode* fast = NewFastDecode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), options);
  bool ok =
      fast && bench::LibpngDecodeFrom(png, bench::Gamma::Off, AttachFast, fast, image, &size) != nullptr;
  const bool fellBack = !fast || FastDecodeFellBack(fast);
  DeleteFastDecode(fast);
  if (fellBack) {
    ++gFallbacks;
    ok = bench::LibpngDecode(png, bench::Gamma::Off, image, &size) != nullptr;
  }
  return ok;
}

std::string Encode(const bench::Photo& p, int colorType, int filter) {
  bench::EncodeSettings s;
  s.width = p.width;
  s.height = p.height;
  s.colorType = colorType;
  s.filter = filter;
  s.gamma = -1;
  if (colorType == 6) {
    std::vector<uint8_t> rgba = bench::RgbaPixels(p);
    return bench::LibpngEncode(s, rgba.data(), size_t(p.width) * 4);
  }
  if (colorType == 0) return bench::LibpngEncode(s, p.gray.data(), p.width);
  return bench::LibpngEncode(s, p.rgb.data(), size_t(p.width) * 3);
}

Image Made(const char* name, uint32_t width, uint32_t height, int colorType, int filter = -1) {
  bench::Photo photo = bench::MakePhoto(width, height);
  return Image{name, {Encode(photo, colorType, filter)}, uint64_t(width) * height, {}};
}

// Every PNG over 40 KiB under dir that libpng decodes whole, in name order.
Image GimpSet(const std::string& dir) {
  Image set{"gimp-help-en PNGs over 40 KiB", {}, 0, {}};
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".png" && entry.file_size() > 40 * 1024)
      paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    std::string png = pngtest::ReadFile(path);
    bench::DecodedSize size;
    uint8_t* pixels = bench::LibpngDecode(png, bench::Gamma::Off, nullptr, &size);
    if (!pixels) continue;
    free(pixels);
    set.pixels = std::max<uint64_t>(set.pixels, uint64_t(size.width) * size.height);
    set.files.push_back(std::move(png));
  }
  set.name += " (" + std::to_string(set.files.size()) + " files)";
  return set;
}

std::vector<Image> gImages;

void Decode(benchmark::State& state, const Image* image, const Way* way) {
  std::vector<uint8_t> out(image->pixels * 4 + 16, 1);
  AskForPlainDecode(way->side == Side::kPluginPlain);
  for (auto _ : state) {
    for (size_t i = 0; i < image->files.size(); ++i) {
      if (!DecodeOnce(image->files[i], image->strings[i], *way, out.data())) {
        state.SkipWithError("decode failed");
        break;
      }
    }
  }
  AskForPlainDecode(false);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The console report, and each repetition's wall and CPU time kept.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      wall_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
  }
  double Wall(const std::string& name) const { return MedianOf(wall_, name); }
  double Cpu(const std::string& name) const { return MedianOf(cpu_, name); }

 private:
  static double MedianOf(const std::map<std::string, std::vector<double>>& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? 0 : Median(it->second);
  }
  std::map<std::string, std::vector<double>> wall_, cpu_;
};

std::string CaseName(const Image& image, const Way& way) { return image.name + " / " + way.name; }

}  // namespace

int main(int argc, char** argv) {
  std::string gimp;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--gimp=", 0) == 0)
      gimp = a.substr(7);
    else if (a == "--plugin")
      gPluginOnly = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;

  gImages.push_back(Made("photo RGBA 3000x2000", 3000, 2000, 6));
  gImages.push_back(Made("photo RGB 1920x1080", 1920, 1080, 2));
  gImages.push_back(Made("Paeth rows RGBA 1920x1080", 1920, 1080, 6, PNG_FILTER_PAETH));
  gImages.push_back(Made("Paeth rows RGB 1920x1080", 1920, 1080, 2, PNG_FILTER_PAETH));
  gImages.push_back(Made("grey 8-bit 2000x1500", 2000, 1500, 0));
  gImages.push_back(Made("small RGBA 256x256", 256, 256, 6));
  gImages.push_back(Made("small RGBA 32x32", 32, 32, 6));
  if (!gimp.empty()) gImages.push_back(GimpSet(gimp));
  bench::Plugin plugin;
  gPlugin = &plugin;
  for (Image& image : gImages) {
    for (const std::string& png : image.files)
      image.strings.push_back(plugin.host().NewString(png, kEncodingNone));
  }

  for (const Image& image : gImages) {
    for (const Way& way : kWays) {
      if (gPluginOnly && (way.side == Side::kComponent || way.side == Side::kLibpng)) continue;
      benchmark::RegisterBenchmark(CaseName(image, way).c_str(), Decode, &image, &way)
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  std::printf("inflate on the second thread: %s\n", StreamInflater::Name());
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // The component against libpng into one buffer; the plugin's one-call
  // decode against libpng into a new image.
  for (bool forPlugin : {false, true}) {
    if (!forPlugin && gPluginOnly) continue;
    const Way& base = forPlugin ? kLibpngNewWay : kWays[0];
    std::printf("\nRatios to %s (medians; wall time, and CPU time of all threads):\n", base.name);
    std::printf("%-44s %10s", "case", "ms");
    for (const Way& way : kWays)
      if (Compared(way, forPlugin)) std::printf(" %24s", way.name);
    std::printf("\n");
    for (const Image& image : gImages) {
      const double wall = reporter.Wall(CaseName(image, base)), cpu = reporter.Cpu(CaseName(image, base));
      if (wall <= 0) continue;
      std::printf("%-44s %10.3f", image.name.c_str(), wall);
      for (const Way& way : kWays) {
        if (!Compared(way, forPlugin)) continue;
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.2fx wall %.2fx cpu", reporter.Wall(CaseName(image, way)) / wall,
                      reporter.Cpu(CaseName(image, way)) / cpu);
        std::printf(" %24s", cell);
      }
      std::printf("\n");
    }
  }

  std::printf("fast decodes that fell back to plain libpng: %llu\n",
              static_cast<unsigned long long>(gFallbacks));
  benchmark::Shutdown();
  for (Image& image : gImages) {
    for (REALstring string : image.strings) plugin.host().Release(string);
  }
  std::vector<std::string> problems = plugin.Finish();
  for (const std::string& p : problems) std::fprintf(stderr, "host problem: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}
