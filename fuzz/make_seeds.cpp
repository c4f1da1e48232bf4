// Writes the seed corpora of the fuzz targets, so no binary seeds live in
// the repository: make_seeds OUTDIR [PNGSUITE_PNG_DIR]. Each target's seeds
// carry the option bytes its input layout starts with.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apng_fixture.h"
#include "cgbi_fixture.h"
#include "file_util.h"
#include "png_encode.h"

namespace {

std::string gOut;
int gCount = 0;
bool gFailed = false;

void Seed(const std::string& target, const std::string& bytes) {
  std::string dir = gOut + "/" + target;
  mkdir(dir.c_str(), 0755);
  char name[32];
  std::snprintf(name, sizeof name, "/seed-%04d", ++gCount);
  if (!pngtest::WriteFile(dir + name, bytes)) {
    std::fprintf(stderr, "make_seeds: cannot write %s%s\n", dir.c_str(), name);
    gFailed = true;
  }
}

// Samples in a pattern, each below 2^depth.
std::vector<std::vector<uint8_t>> Rows(const pngtest::EncodeOptions& o) {
  int channels = o.colorType == 2 ? 3 : o.colorType == 4 ? 2 : o.colorType == 6 ? 4 : 1;
  uint32_t top = (1u << o.bitDepth) - 1;
  if (o.colorType == 3) top = uint32_t(o.palette.size() - 1);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < o.height; ++y) {
    std::vector<uint16_t> samples;
    for (uint32_t x = 0; x < o.width; ++x)
      for (int c = 0; c < channels; ++c) samples.push_back(uint16_t((x * 7 + y * 13 + c * 101) % (top + 1)));
    rows.push_back(pngtest::PackRow(samples, o.bitDepth));
  }
  return rows;
}

// Standard PNGs of every colour type and depth, interlaced or not, with and
// without the colour chunks the reader reports.
std::vector<std::string> StandardPNGs() {
  struct Format {
    int colorType, depth;
  } formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  std::vector<std::string> pngs;
  int i = 0;
  for (const Format& f : formats)
    for (bool interlace : {false, true}) {
      pngtest::EncodeOptions o;
      o.width = 3 + i % 11;
      o.height = 2 + i % 7;
      o.colorType = f.colorType;
      o.bitDepth = f.depth;
      o.interlace = interlace;
      if (f.colorType == 3) {
        for (int c = 0; c < (1 << f.depth) && c < 16; ++c)
          o.palette.push_back({uint8_t(c * 16), uint8_t(255 - c * 8), uint8_t(c * 3)});
        if (i % 3 == 0) o.paletteAlpha = {0, 128};
      }
      if (f.colorType == 0 && i % 2) o.hasTransparentColor = true;
      if (f.colorType == 2 && i % 2) o.hasTransparentColor = true, o.transparentRed = 7;
      if (i % 4 == 1) o.hasGamma = true, o.fileGamma = 1 / 2.2;
      if (i % 5 == 2) o.srgbIntent = i % 4;
      ++i;
      std::string png = pngtest::EncodePNG(o, Rows(o));
      if (!png.empty()) pngs.push_back(png);
    }
  return pngs;
}

std::vector<std::string> SuitePNGs(const char* dir) {
  std::vector<std::string> pngs;
  if (!dir) return pngs;
  DIR* d = opendir(dir);
  if (!d) return pngs;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      std::string png = pngtest::ReadFile(std::string(dir) + "/" + name);
      if (!png.empty() && png.size() < 20000) pngs.push_back(png);
    }
  }
  closedir(d);
  return pngs;
}

std::vector<std::string> CgBIFiles() {
  std::vector<std::string> files;
  struct Shape {
    uint32_t w, h;
    size_t idat;
    cgbi::Pattern pattern;
    int marks;
  } shapes[] = {{8, 8, 64, cgbi::Pattern::Gradient, 1},
                {70, 12, 200, cgbi::Pattern::Gradient, 1},
                {16, 16, 1 << 20, cgbi::Pattern::Noise, 1},
                {64, 64, 40, cgbi::Pattern::Flat, 3},
                {5, 3, 16, cgbi::Pattern::Gradient, 0}};
  for (const Shape& s : shapes) {
    cgbi::Options o;
    o.width = s.w;
    o.height = s.h;
    o.idatSize = s.idat;
    o.pattern = s.pattern;
    o.cgbiChunks = s.marks;
    if (s.marks == 3) o.before = {{"tEXt", std::string("Software\0seed", 13)}};
    files.push_back(cgbi::Make(o).png);
  }
  return files;
}

// Programs for the writer target, in its op codes (see writer_fuzzer.cpp).
std::vector<std::string> WriterPrograms() {
  enum : char {
    Open = 0,
    SetProperty = 1,
    SetHeader = 2,
    SetRGB = 3,
    SetGray = 4,
    SetPalettePicture = 5,
    SetRows = 6,
    SetPaletteData = 7,
    SetAlphaData = 8,
    SetPalette = 9,
    SetAlphas = 10,
    SetGamma = 11,
    SetsRGB = 12,
    SetICC = 13,
    SetResolution = 14,
    WriteInfo = 15,
    WriteRows = 17,
    WriteRow = 18,
    WriteEnd = 19,
    Finish = 21,
    Close = 22,
  };
  auto s = [](std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(char(b));
    return out;
  };
  std::string memoryStart = s({1, Open, 0});
  std::string finishMemory = s({WriteInfo, WriteRows, WriteEnd, Finish});
  std::vector<std::string> programs;
  // RGB picture with a mask, gamma, sRGB and resolution, into memory.
  programs.push_back(
      memoryStart +
      s({SetRGB,        15, 9,  3, 5, 1, 15, 9, 40, 7, SetHeader, 0, 0, 0, SetGamma, 4, SetsRGB, 1,
         SetResolution, 10, 10, 3}) +
      finishMemory);
  // Interlaced grey picture into a file, closed.
  programs.push_back(
      s({0, Open, 1, SetGray, 20, 20, 9, 1, 0, SetHeader, 1, 4, 3, WriteInfo, WriteRows, WriteEnd, Close}));
  // A palette with alphas, then a palette picture.
  programs.push_back(memoryStart +
                     s({SetPaletteData,
                        1,
                        0,
                        4,
                        0,
                        0,
                        0,
                        0,
                        255,
                        0,
                        0,
                        0,
                        255,
                        0,
                        255,
                        255,
                        255,
                        SetPalettePicture,
                        1,
                        7,
                        5,
                        0,
                        1,
                        SetHeader,
                        0,
                        1,
                        4,
                        SetPalette,
                        SetAlphaData,
                        1,
                        0,
                        2,
                        0,
                        3,
                        1,
                        0,
                        2,
                        0,
                        0,
                        0,
                        0,
                        255,
                        0,
                        0,
                        SetAlphas}) +
                     finishMemory);
  // Memory-block rows: Width 4, Height 3, Type RGB, three 12-byte rows.
  programs.push_back(
      memoryStart +
      s({SetProperty, 0,   4,   SetProperty, 1, 3, SetProperty, 2,         2, SetRows, 1, 3,      1, 4,
         9,           1,   4,   60,          1, 4, 200,         SetHeader, 0, 9,       3, SetICC, 4, 'i',
         'c',         'c', '!', 1,           8, 1, 2,           3,         4, 5,       6, 7,      8}) +
      finishMemory);
  // The program's own rows through WriteRow.
  programs.push_back(memoryStart + s({SetRGB, 9, 9, 0, 1, 0, SetHeader, 0, 0, 0, WriteInfo, WriteRow, 9, 1, 5,
                                      77, WriteEnd, Finish}));
  // Wrong orders: rows and end before any header or destination.
  programs.push_back(s({1, WriteRows, WriteEnd, Finish, SetHeader, 0, 0, 0, WriteInfo, Open, 0, WriteInfo,
                        WriteRow, 1, 0, Finish, Close}));
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR [PNGSUITE_PNG_DIR]\n");
    return 2;
  }
  gOut = argv[1];
  mkdir(gOut.c_str(), 0755);
  std::vector<std::string> pngs = StandardPNGs();
  for (const std::string& png : SuitePNGs(argc > 2 ? argv[2] : nullptr)) pngs.push_back(png);
  std::vector<std::string> cgbis = CgBIFiles();

  int n = 0;
  for (const std::string& png : pngs) {
    ++n;
    // loaders: loader, gamma and AllowDamaged in one byte.
    Seed("loaders", std::string(1, char(n % 3 | (n % 12) << 2 | (n % 5 == 0) << 7)) + png);
    // reader: flags, gamma, screen gamma, block size, tamper.
    std::string options{char(n % 4 | (n % 7) << 4 | (n % 2) << 6), char(n % 12), char(1), char(n % 10),
                        char(0)};
    Seed("reader", options + png);
    Seed("differential", png);
  }
  // Images large enough for several bands, within the fuzzer's length.
  for (int colorType : {2, 6}) {
    pngtest::EncodeOptions o;
    o.width = 200;
    o.height = 150;
    o.colorType = colorType;
    o.idatSize = 2000;
    Seed("differential", pngtest::EncodePNG(o, Rows(o)));
    o.interlace = true;
    Seed("differential", pngtest::EncodePNG(o, Rows(o)));
  }
  // Found by this target: an interlaced 1 x 1 palette image whose only IDAT
  // is cut short (its last rows went out before the stream's end was checked).
  Seed("differential",
       std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
                   "\x00\x01\x01\x03\x00\x00\x01\x52\xdc\x66\x5c\x00\x00\x00\x03\x50\x4c\x54\x45\x00\x00\xff"
                   "\x8a\x78\xdc\x57\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00",
                   61));
  // Animations, valid and damaged: the reader's frames (mode 0 with tamper
  // bit 0x20), its row reads, and the loaders, which show the default image.
  for (const pngtest::ApngFixture& fixture : pngtest::ApngFixtures()) {
    ++n;
    const std::string frames{char(0x40 | 0x80 | (n % 2) << 2), char(0), char(1), char(0), char(0x20)};
    Seed("reader", frames + fixture.bytes);
    Seed("reader", std::string{char(0x10 | 0x40), char(1), char(1), char(0), char(0)} + fixture.bytes);
    Seed("loaders", std::string(1, char(n % 3)) + fixture.bytes);
    Seed("differential", fixture.bytes);
  }
  for (const std::string& file : cgbis) {
    Seed("cgbi", std::string("\0\1", 2) + file);
    Seed("cgbi", std::string("\3\0", 2) + file);
    Seed("loaders", std::string(1, '\0') + file);  // CgBI data are no standard PNG
  }
  for (const std::string& program : WriterPrograms()) Seed("writer", program);
  std::printf("make_seeds: %d seeds in %s\n", gCount, gOut.c_str());
  return gFailed ? 1 : 0;
}
