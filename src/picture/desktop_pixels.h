// Desktop pictures by platform: what a locked description's data leads to.
// Each reader fills DesktopPixels or refuses the picture.
#pragma once

#include <cstddef>
#include <cstdint>

struct DesktopPixels {
  uint8_t* data = nullptr;
  size_t width = 0, height = 0, bytesPerRow = 0;
  int32_t format = 0;  // pixel format code
  bool alpha = false;  // the pixels carry the picture's alpha channel
};

// The kind this platform's desktop hosts lock pictures with: 8 on macOS
// (CoreGraphics), 14 on Windows (Direct2D bytes), 12 on Linux (cairo).
uint32_t DesktopPictureKind();

// Kind 8: a CGBitmapContext. hasAlpha pictures take premultiplied layouts
// only.
bool CoreGraphicsPixels(void* context, bool hasAlpha, DesktopPixels* out);
// Kind 12: a cairo_t whose target is an ARGB32 or RGB24 image surface.
bool CairoPixels(void* cairo, bool hasAlpha, DesktopPixels* out);
// After writing into a cairo picture: cairo must drop what it cached.
void CairoWritten(void* cairo);
// Kind 14: premultiplied BGRA bytes, rows top-down, width * 4 bytes each.
bool Direct2DPixels(void* data, int32_t width, int32_t height, bool hasAlpha, DesktopPixels* out);
