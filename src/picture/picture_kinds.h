// The kinds of picture a host locks, one row each: its number in
// "REALLockPictureDescription", whose pictures it is, and how a locked
// description of it is read. The row's reader maps the host's own codes
// (CoreGraphics' alpha info and byte order, cairo's format) to a pixel
// format of pixel_formats.h; a code it does not list gives no format, and
// the picture is refused, never written as some other layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixel_formats.h"
#include "platform/os.h"
#include "pngzux/abi.h"

// The host's numbers; its other kinds are never asked for.
enum class PictureKind : uint32_t {
  CoreGraphics = 8,  // a CGBitmapContext (macOS desktop)
  GdImage = 10,      // libgd's gdImageStruct (console and web, every platform)
  Cairo = 12,        // a cairo_t* (Linux desktop)
  Direct2D = 14,     // premultiplied BGRA bytes (Windows desktop, hosts from 2016r4)
};

// What a locked description leads to.
struct LockedPixels {
  uint8_t* data = nullptr;   // row 0
  uint8_t** rows = nullptr;  // a pointer a row, where the kind has a row table (libgd)
  size_t width = 0, height = 0, bytesPerRow = 0;
  PixelFormat format = PixelFormat::Rgbx;
  bool alpha = false;  // the pixels carry the picture's alpha channel
};

// The systems whose hosts hand a kind out.
constexpr uint8_t OnSystem(Os os) { return uint8_t(1u << unsigned(os)); }
constexpr uint8_t kEverySystem = OnSystem(Os::kLinux) | OnSystem(Os::kMacOS) | OnSystem(Os::kWindows);

struct PictureKindRow {
  PictureKind kind;
  bool desktop;     // a desktop host's pictures; otherwise console and web hosts'
  uint8_t systems;  // OnSystem of each system whose hosts hand it out
  // A locked description of this kind into pixels; false refuses the
  // picture. hasAlpha: the picture has an alpha channel, which only
  // premultiplied layouts take (a bitmap context has no straight alpha).
  bool (*read)(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out);
  // After pixels were written into a locked picture, or null: cairo must
  // drop what it cached while they are still locked.
  void (*written)(void* data);
};

// Each row's reader (desktop_coregraphics.cpp, console_gd.cpp,
// desktop_cairo.cpp, desktop_direct2d.cpp).
bool CoreGraphicsPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out);
bool GdPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out);
bool CairoPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out);
void CairoWritten(void* cairo);
bool Direct2DPixels(const REALpictureDescription& description, bool hasAlpha, LockedPixels* out);

// clang-format off
inline constexpr PictureKindRow kPictureKinds[] = {
    {PictureKind::CoreGraphics, true,  OnSystem(Os::kMacOS),   CoreGraphicsPixels, nullptr},
    {PictureKind::GdImage,      false, kEverySystem,           GdPixels,           nullptr},
    {PictureKind::Cairo,        true,  OnSystem(Os::kLinux),   CairoPixels,        CairoWritten},
    {PictureKind::Direct2D,     true,  OnSystem(Os::kWindows), Direct2DPixels,     nullptr},
};
// clang-format on

// The row of a kind; null for a kind without one.
inline const PictureKindRow* FindPictureKind(PictureKind kind) {
  for (const PictureKindRow& row : kPictureKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// The desktop kind of this system, and the console and web hosts' kind.
inline const PictureKindRow& PlatformDesktopKind() {
  for (const PictureKindRow& row : kPictureKinds) {
    if (row.desktop && (row.systems & OnSystem(kThisOs))) return row;
  }
  return kPictureKinds[0];  // not reached: every system has its row
}
inline const PictureKindRow& ConsoleKind() { return *FindPictureKind(PictureKind::GdImage); }
