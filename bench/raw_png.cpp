// The baseline of scripts/tool_speed.sh: what a bare libpng program does for
// the same jobs as pngzux decode and encode, to and from the same PAM files.
//   raw_png decode IN.png OUT.pam       8-bit RGBA, as pngzux decode writes it
//   raw_png decode-all DIR IN.png...    each into DIR/IN.pam, one after another
//   raw_png encode IN.pam OUT.png [L]   8-bit RGB or RGBA, libpng's defaults or
//                                       compression level L
//   raw_png pattern OUT.pam W H         an RGBA test image
//   raw_png version                     start and stop: the bare start-up
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0, depth = 4;
  std::vector<uint8_t> pixels;
};

bool WritePam(const char* path, const Image& image) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", image.width,
               image.height, image.depth, image.depth == 4 ? "RGB_ALPHA" : "RGB");
  std::fwrite(image.pixels.data(), 1, image.pixels.size(), file);
  return std::fclose(file) == 0;
}

bool ReadPam(const char* path, Image* image) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char line[256];
  while (std::fgets(line, sizeof line, file) && std::strncmp(line, "ENDHDR", 6) != 0) {
    std::sscanf(line, "WIDTH %d", &image->width);
    std::sscanf(line, "HEIGHT %d", &image->height);
    std::sscanf(line, "DEPTH %d", &image->depth);
  }
  image->pixels.resize(size_t(image->width) * image->height * image->depth);
  bool ok = std::fread(image->pixels.data(), 1, image->pixels.size(), file) == image->pixels.size();
  std::fclose(file);
  return ok && (image->depth == 3 || image->depth == 4);
}

int Decode(const char* in, const char* out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, in)) return 1;
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return 1;
  return WritePam(out, image) ? 0 : 1;
}

int Encode(const char* in, const char* out, int level) {
  Image image;
  if (!ReadPam(in, &image)) return 1;
  FILE* file = std::fopen(out, "wb");
  if (!file) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, file);
  if (level >= 0) png_set_compression_level(png, level);
  png_set_IHDR(png, info, image.width, image.height, 8,
               image.depth == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + size_t(y) * image.width * image.depth);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? 0 : 1;
}

int Pattern(const char* out, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height * 4);
  uint8_t* p = image.pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, p += 4) {
      // Smooth colour with some texture, alpha fading across: photo-like work for deflate.
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(y * 255 / height);
      p[2] = uint8_t((x ^ y) & 0xFF);
      p[3] = uint8_t(255 - (x + y) * 255 / (width + height));
    }
  }
  return WritePam(out, image) ? 0 : 1;
}

// What pngzux decode --out-dir does, on one thread: DIR/NAME.pam each.
int DecodeAll(const std::string& dir, int count, char** inputs) {
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    std::string name = inputs[i];
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    if (Decode(inputs[i], (dir + "/" + name + ".pam").c_str()) != 0) ++failed;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "decode" && argc == 4) return Decode(argv[2], argv[3]);
  if (command == "decode-all" && argc >= 4) return DecodeAll(argv[2], argc - 3, argv + 3);
  if (command == "encode" && (argc == 4 || argc == 5))
    return Encode(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : -1);
  if (command == "pattern" && argc == 5) return Pattern(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "version") {
    std::printf("%s\n", png_get_libpng_ver(nullptr));
    return 0;
  }
  std::fprintf(stderr, "usage: raw_png decode|decode-all|encode|pattern|version ...\n");
  return 2;
}
