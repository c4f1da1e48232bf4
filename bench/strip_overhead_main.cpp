// What cutting the image data into strips for threads costs in file size:
// every image of a stress set (gradients, flat, noise, photo-like, blocks,
// in every colour type, from 1 x 64 to 2048 x 2048, with and without
// Adam7, at levels 1, 6 and 9) written by the plugin on 2 to 64 threads and
// automatically, against the same image on one thread (libpng's own file).
// The bound: at most 0.5% larger, or 256 bytes for files under 64 KiB.
// Every threaded file is checked to decode to its rows. Prints a Markdown
// table per thread count, the worst cases, and the cases the bound was
// first broken with.
//
// --plugin=PATH measures another build of the plugin (an earlier one).
//
// --list prints every file's figures.
//
//   pngzux_strip_overhead [--quick] [--levels=-1,1,9] [--plugin=PATH] [--list]
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "images.h"
#include "rows_writer.h"
#include "standin.h"

namespace {

enum class Content {
  HorizontalGradient,
  DiagonalGradient,
  VerticalGradient,
  Flat,
  Noise,
  Photo,
  Blocks,
  NoisyGradient
};
const Content kContents[] = {Content::HorizontalGradient,
                             Content::DiagonalGradient,
                             Content::VerticalGradient,
                             Content::Flat,
                             Content::Noise,
                             Content::Photo,
                             Content::Blocks,
                             Content::NoisyGradient};

const char* ContentName(Content c) {
  switch (c) {
    case Content::HorizontalGradient: return "gradient across";
    case Content::DiagonalGradient: return "gradient diagonal";
    case Content::VerticalGradient: return "gradient down";
    case Content::Flat: return "flat";
    case Content::Noise: return "noise";
    case Content::Photo: return "photo";
    case Content::Blocks: return "blocks";
    case Content::NoisyGradient: return "gradient with noise";
  }
  return "?";
}

int Channels(int type) { return type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4; }

const char* TypeName(int type) {
  switch (type) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    case 4: return "grey-alpha";
    default: return "RGBA";
  }
}

uint8_t Scale(uint32_t v, uint32_t range) { return uint8_t(range <= 1 ? 0 : v * 255 / (range - 1)); }

// Rows of the colour type, 8 bits a sample (palette: indexes into 256).
std::vector<uint8_t> MakePixels(Content content, int type, uint32_t w, uint32_t h) {
  const int channels = Channels(type);
  std::vector<uint8_t> pixels(size_t(w) * h * channels);
  bench::Photo photo;
  if (content == Content::Photo) photo = bench::MakePhoto(w, h);
  uint32_t state = 2463534242u;
  auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(size_t(y) * w + x) * channels];
      for (int c = 0; c < channels; ++c) {
        uint8_t v = 0;
        switch (content) {
          case Content::HorizontalGradient: v = c == 1 ? Scale(y, h) : Scale(x, w); break;
          case Content::DiagonalGradient: v = Scale((x + y * (c + 1)) % (w + h), w + h); break;
          case Content::VerticalGradient: v = c == 1 ? Scale(x, w) : Scale(y, h); break;
          case Content::Flat: v = uint8_t(90 + c * 40); break;
          case Content::Noise: v = uint8_t(noise() >> 24); break;
          case Content::Photo: {
            const size_t i = size_t(y) * w + x;
            v = c < 3 && channels >= 3    ? photo.rgb[i * 3 + c]
                : channels == 1 || c == 0 ? photo.gray[i]
                                          : photo.alpha[i];
            break;
          }
          case Content::Blocks: v = uint8_t(((x / 37) * 53 + (y / 23) * 97 + c * 31) & 0xF0); break;
          case Content::NoisyGradient: v = uint8_t(Scale(x, w) + noise() % 5); break;
        }
        p[c] = v;
      }
    }
  }
  return pixels;
}

struct Size {
  uint32_t w, h;
};

// pixels: what the file must decode to (a palette image's colours).
void CheckDecodes(const std::string& png, const std::vector<uint8_t>& pixels, int type) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    throw std::runtime_error("a threaded file is no PNG");
  const int channels = type == 3 ? 3 : Channels(type);
  image.format = channels == 1   ? PNG_FORMAT_GRAY
                 : channels == 2 ? PNG_FORMAT_GA
                 : channels == 3 ? PNG_FORMAT_RGB
                                 : PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) && out == pixels;
  png_image_free(&image);
  if (!ok) throw std::runtime_error("a threaded file does not decode to its rows");
}

struct Result {
  std::string name;
  size_t single, threaded;
  double overhead;  // percent
  bool broken;
};

// What the bound allows this file to grow by.
double Allowance(size_t single) { return single < 65536 ? 256.0 : 0.005 * double(single); }

bool Breaks(size_t single, size_t threaded) {
  return threaded > single && double(threaded - single) > Allowance(single);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, list = false;
  std::vector<int> levels = {-1, 1, 9};
  std::string pluginPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      quick = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg.rfind("--plugin=", 0) == 0) {
      pluginPath = arg.substr(9);
    } else if (arg.rfind("--levels=", 0) == 0) {
      levels.clear();
      for (const char* p = arg.c_str() + 9; *p;) {
        levels.push_back(int(strtol(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
      }
    } else {
      fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  const std::vector<Size> sizes =
      quick ? std::vector<Size>{{1, 64}, {1500, 1500}, {2049, 700}}
            : std::vector<Size>{{1, 64},     {64, 1},     {16, 16},     {100, 100},
                                {257, 257},  {512, 300},  {1000, 1000}, {1500, 1500},
                                {2049, 700}, {700, 2049}, {3000, 200},  {2048, 2048}};
  const int kTypes[] = {0, 2, 3, 4, 6};
  const int kThreads[] = {0, 2, 4, 8, 16, 33, 64};
  constexpr int kThreadCounts = sizeof kThreads / sizeof kThreads[0];
  std::vector<RBColor> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | (i * 7 & 255);

  standin::Host host;
  if (!(pluginPath.empty() ? host.Load() : host.Load(pluginPath))) {
    fprintf(stderr, "the stand-in host could not load the plugin\n");
    return 1;
  }
  std::vector<Result> results[kThreadCounts];
  size_t encodes = 0;
  for (Content content : kContents) {
    for (const Size& size : sizes) {
      for (int type : kTypes) {
        const std::vector<uint8_t> pixels = MakePixels(content, type, size.w, size.h);
        std::vector<uint8_t> expected = pixels;
        if (type == 3) {  // what the palette makes of the indexes
          expected.clear();
          for (uint8_t index : pixels) {
            expected.push_back(uint8_t(palette[index] >> 16));
            expected.push_back(uint8_t(palette[index] >> 8));
            expected.push_back(uint8_t(palette[index]));
          }
        }
        bench::RowsWriter writer(host, size.w, size.h, type, pixels, palette);
        for (bool interlace : {false, true}) {
          for (int level : levels) {
            if (quick && level != levels.front()) continue;
            const size_t single = writer.Encode(1, level, interlace).size();
            if (single == 0) throw std::runtime_error("the plugin failed on one thread");
            for (int t = 0; t < kThreadCounts; ++t) {
              const std::string png = writer.Encode(kThreads[t], level, interlace);
              if (png.empty()) throw std::runtime_error("the plugin failed on threads");
              CheckDecodes(png, expected, type);
              ++encodes;
              char name[160];
              snprintf(name, sizeof name, "%s %s %ux%u%s level %d", ContentName(content), TypeName(type),
                       size.w, size.h, interlace ? " Adam7" : "", level);
              results[t].push_back({name, single, png.size(),
                                    100.0 * (double(png.size()) / double(single) - 1.0),
                                    Breaks(single, png.size())});
              if (list) {
                printf("%s, Threads %d: %zu against %zu (%+.3f%%)\n", name, kThreads[t], png.size(), single,
                       results[t].back().overhead);
              }
            }
          }
        }
      }
    }
  }
  printf("%zu threaded encodes against one thread; bound: +0.5%%, or 256 bytes under 64 KiB\n\n", encodes);
  printf("| Threads | encodes | larger | over the bound | worst | worst case |\n|---|---|---|---|---|---|\n");
  std::vector<Result> all;
  for (int t = 0; t < kThreadCounts; ++t) {
    size_t larger = 0, broken = 0;
    const Result* worst = &results[t][0];
    for (const Result& r : results[t]) {
      larger += r.threaded > r.single;
      broken += r.broken;
      if (r.overhead > worst->overhead) worst = &r;
      all.push_back(r);
      all.back().name += ", Threads " + std::to_string(kThreads[t]);
    }
    printf("| %s | %zu | %zu | %zu | %+.3f%% (%zd bytes) | %s |\n",
           kThreads[t] == 0 ? "0 (automatic)" : std::to_string(kThreads[t]).c_str(), results[t].size(),
           larger, broken, worst->overhead, ssize_t(worst->threaded) - ssize_t(worst->single),
           worst->name.c_str());
  }
  std::sort(all.begin(), all.end(), [](const Result& a, const Result& b) { return a.overhead > b.overhead; });
  printf("\nThe ten largest overheads:\n\n| case | one thread | threads | overhead |\n|---|---|---|---|\n");
  for (size_t i = 0; i < all.size() && i < 10; ++i) {
    printf("| %s | %zu | %zu | %+.3f%% |\n", all[i].name.c_str(), all[i].single, all[i].threaded,
           all[i].overhead);
  }
  // The closest to the bound, or past it, by the share of the allowance used.
  std::sort(all.begin(), all.end(), [](const Result& a, const Result& b) {
    return (double(a.threaded) - double(a.single)) / Allowance(a.single) >
           (double(b.threaded) - double(b.single)) / Allowance(b.single);
  });
  printf(
      "\nThe ten closest to the bound (share of the allowance used):\n\n"
      "| case | one thread | threads | overhead | of the allowance |\n|---|---|---|---|---|\n");
  for (size_t i = 0; i < all.size() && i < 10; ++i) {
    printf("| %s | %zu | %zu | %+.3f%% | %.0f%% |\n", all[i].name.c_str(), all[i].single, all[i].threaded,
           all[i].overhead,
           100.0 * (double(all[i].threaded) - double(all[i].single)) / Allowance(all[i].single));
  }
  size_t broken = 0;
  std::string last;
  for (const Result& r : all) {
    broken += r.broken;
    const std::string image = r.name.substr(0, r.name.rfind(", Threads"));
    if (r.broken && image != last)
      printf("%s over the bound: %zu against %zu\n", image.c_str(), r.threaded, r.single);
    last = image;
  }
  printf("\n%zu of %zu encodes over the bound\n", broken, all.size());
  for (const std::string& problem : host.Finish()) fprintf(stderr, "host: %s\n", problem.c_str());
  return broken == 0 ? 0 : 1;
}
