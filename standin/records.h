// The picture records as the real host lays them out, declared here from the
// host's published interface (not from the plugin's headers), so that a
// layout fault on either side shows up as a failed test at each width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {
namespace records {

// Kinds of "REALLockPictureDescription".
enum : uint32_t {
  kKindCGBitmapContext = 8,  // macOS desktop
  kKindGdImage = 10,         // console and web: libgd's gdImageStruct
  kKindCairo = 12,           // Linux desktop: cairo_t*
  kKindDirect2D = 14,        // Windows desktop: premultiplied BGRA bytes
};

struct PictureDescription {
  uint32_t kind;
  void* data;
  int32_t width;
  int32_t height;
  int32_t depth;
  signed char transparent;  // a one-byte boolean
};
static_assert(sizeof(void*) != 4 || sizeof(PictureDescription) == 24, "picture description");
static_assert(sizeof(void*) != 8 || sizeof(PictureDescription) == 32, "picture description");
static_assert(offsetof(PictureDescription, data) == sizeof(void*), "picture description");

// The stand-in's kind-8 record, read through the CoreGraphics getters of a
// test build (a real macOS host hands out a CGBitmapContext instead).
struct BitmapContext {
  uint32_t magic;  // kBitmapContextMagic
  void* data;
  size_t bitsPerPixel;
  size_t width;
  size_t height;
  size_t bytesPerRow;
  // CGBitmapInfo: the alpha info (CoreGraphics numbering) with the byte
  // order, 0x2000 32-bit little-endian or 0x4000 32-bit big-endian.
  uint32_t bitmapInfo;
};
constexpr uint32_t kBitmapAlphaInfoMask = 0x1F;
constexpr uint32_t kBitmapByteOrderMask = 0x7000;
constexpr uint32_t kBitmapByteOrder32Little = 0x2000;
constexpr uint32_t kBitmapContextMagic = 0x43474243;  // "CGBC"

}  // namespace records
}  // namespace standin
