// The writer's multi-threaded image data path against raw libpng, libspng
// and stb_image_write: photo-like RGB and RGBA at levels 1, 6 and 9, the
// plugin on 1, 2, 4 and 8 threads, wall-clock medians and output sizes in
// one run, printed as a Markdown table. Every plugin file is checked to
// decode to the input before it is timed.
//
// --interlace writes them with Adam7 (libpng's path being the single-thread
// figure the plugin's threads are held against).
//
// --plugin=PATH measures another build of the plugin (an earlier version,
// say) on the same data.
//
//   pngzux_encode_threads [--sizes=2048,4096] [--levels=1,6,9] [--repetitions=N] [--interlace]
//                         [--plugin=PATH]
#include <png.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs.h"
#include "images.h"
#include "rows_writer.h"
#include "standin.h"

namespace {

// Returns the median wall time in seconds of `repetitions` calls, so one slow outlier does not
// move the figure. With 3 runs it is times[1]; with 4 it is times[2], the upper of the middle two.
// `*bytes` keeps the size from the last run. The closures in main drop the encoded string before
// they return, so freeing it is part of the measured time.
double Seconds(const std::function<size_t()>& run, int repetitions, size_t* bytes) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    *bytes = run();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Decodes through libpng's simplified API and compares every byte. Failure throws, and main has no
// handler, so a wrong file ends the program before its row is printed.
void CheckDecodes(const std::string& png, const std::vector<uint8_t>& pixels, const char* what) {
  png_image image;
  // libpng needs the struct zeroed and the version set before the read begins.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) throw std::runtime_error(what);
  // Asking for an 8-bit format makes the output comparable to the input. Only a four-channel file
  // is read as RGBA, so one that lost its alpha gives a shorter buffer and fails the comparison.
  image.format = PNG_IMAGE_SAMPLE_CHANNELS(image.format) == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows from the top down, the layout of `pixels`.
  bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) && out == pixels;
  png_image_free(&image);
  if (!ok) throw std::runtime_error(std::string(what) + " does not decode to its rows");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes = {2048, 4096};
  std::vector<uint32_t> levels = {1, 6, 9};
  int repetitions = 3;
  bool interlace = false;
  std::string pluginPath;
  // Replaces the defaults rather than adding to them. strtoul moves p past each number: "1,6"
  // gives 1, stops at the comma, which is skipped, then gives 6.
  auto list = [](const char* p, std::vector<uint32_t>& out) {
    out.clear();
    while (*p) {
      out.push_back(uint32_t(strtoul(p, const_cast<char**>(&p), 10)));
      if (*p == ',') ++p;
    }
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // rfind from position 0 can match only at the start, so this tests for a prefix; 8 is its
    // length.
    if (arg.rfind("--sizes=", 0) == 0) {
      list(arg.c_str() + 8, sizes);
    } else if (arg.rfind("--levels=", 0) == 0) {
      list(arg.c_str() + 9, levels);
    } else if (arg.rfind("--plugin=", 0) == 0) {
      pluginPath = arg.substr(9);
    } else if (arg == "--interlace") {
      interlace = true;
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = atoi(arg.c_str() + 14);
    } else {
      fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  standin::Host host;
  if (!(pluginPath.empty() ? host.Load() : host.Load(pluginPath))) {
    fprintf(stderr, "the stand-in host could not load the plugin\n");
    return 1;
  }
  // The table header, `ours`, `pluginBytes` and the indices printed below all rely on these four
  // entries in this order.
  const int kThreads[] = {1, 2, 4, 8};
  printf(
      "| image | level | libpng s | libspng s | stb s | 1 thr s | 2 thr s | 4 thr s | 8 thr s | x libpng "
      "(1/2/4/8) | "
      "libpng bytes | libspng bytes | stb bytes | plugin 1 thr bytes | plugin 8 thr bytes (vs libpng) |\n");
  printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (uint32_t size : sizes) {
    bench::Photo photo = bench::MakePhoto(size, size);
    for (int type : {2, 6}) {
      std::vector<uint8_t> pixels = type == 2 ? photo.rgb : bench::RgbaPixels(photo);
      // For RGB at 2048 this is 2048 * 2048 * 3 / 2048 = 6144 bytes.
      size_t rowBytes = pixels.size() / size;
      // Built once per image and reused for each level, outside the timed calls.
      bench::RowsWriter plugin(host, size, size, type, pixels);
      for (uint32_t levelValue : levels) {
        int level = int(levelValue);
        bench::EncodeSettings s;
        s.width = s.height = size;
        s.colorType = type;
        s.level = level;
        // No gAMA chunk, which stb's files lack too, so the sizes compare like with like.
        s.gamma = -1;
        s.interlace = interlace;
        size_t libpngBytes = 0, spngBytes = 0, stbBytes = 0, pluginBytes[4] = {};
        double libpng = Seconds([&] { return bench::LibpngEncode(s, pixels.data(), rowBytes).size(); },
                                repetitions, &libpngBytes);
        double spng = Seconds([&] { return bench::SpngEncode(s, pixels.data(), rowBytes).size(); },
                              repetitions, &spngBytes);
        // stb_image_write takes its level from this global, so it is set before the timed runs.
        stbi_write_png_compression_level = level;
        double stb = Seconds([&] { return bench::StbEncode(s, pixels.data(), rowBytes).size(); }, repetitions,
                             &stbBytes);
        double ours[4];
        for (int t = 0; t < 4; ++t) {
          // Checked for each thread count and level, on a separate encode that the timing leaves
          // out.
          CheckDecodes(plugin.Encode(kThreads[t], level, interlace), pixels, "the plugin's file");
          ours[t] = Seconds([&] { return plugin.Encode(kThreads[t], level, interlace).size(); }, repetitions,
                            &pluginBytes[t]);
        }
        // Ratios above 1 mean the plugin is faster: 0.600 s against 0.150 s prints 4.00. The
        // percentage is relative to libpng's size: 1,050,000 bytes against 1,000,000 prints
        // +5.00%.
        printf(
            "| %u² %s | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f / %.2f / %.2f / %.2f | "
            "%zu | %zu | "
            "%zu | %zu | %zu (%+.2f%%) |\n",
            size, type == 2 ? (interlace ? "RGB Adam7" : "RGB") : (interlace ? "RGBA Adam7" : "RGBA"), level,
            libpng, spng, stb, ours[0], ours[1], ours[2], ours[3], libpng / ours[0], libpng / ours[1],
            libpng / ours[2], libpng / ours[3], libpngBytes, spngBytes, stbBytes, pluginBytes[0],
            pluginBytes[3], 100.0 * (double(pluginBytes[3]) / libpngBytes - 1));
        // Finished rows stay visible during a long run, and survive if a later check throws.
        fflush(stdout);
      }
    }
  }
  // Each RowsWriter has gone out of scope by now, before the host finishes. Problems go to stderr,
  // apart from the table, and leave the exit status at 0.
  for (const std::string& problem : host.Finish()) fprintf(stderr, "host: %s\n", problem.c_str());
  return 0;
}
