// Pictures: bitmap contexts on desktop hosts, host rasters with separately
// allocated rows on console and web hosts; masks, locks, Graphics and
// DrawPicture.
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace standin {
namespace detail {

namespace {

// Larger pictures answer null, like a host out of memory.
constexpr uint64_t kLargestPicture = uint64_t(1) << 28;

// Alpha infos 2, 4 and 6 put the fourth byte first.
bool FourthFirst(uint32_t alphaInfo) { return alphaInfo == 2 || alphaInfo == 4 || alphaInfo == 6; }

}  // namespace

uint8_t* PixelAddress(const PictureObject* picture, int x, int y) {
  if (picture->raster) return picture->rowTable[y] + size_t(x) * 4;
  return picture->data + size_t(y) * picture->bytesPerRow + size_t(x) * 4;
}

Pixel ReadPixel(const PictureObject* picture, int x, int y) {
  const uint8_t* p = PixelAddress(picture, x, y);
  if (picture->raster) return {p[2], p[1], p[0]};
  if (FourthFirst(picture->alphaInfo)) return {p[1], p[2], p[3]};
  return {p[0], p[1], p[2]};
}

void WritePixel(PictureObject* picture, int x, int y, Pixel value) {
  uint8_t* p = PixelAddress(picture, x, y);
  if (picture->raster) {
    p[0] = value.blue, p[1] = value.green, p[2] = value.red;
  } else if (FourthFirst(picture->alphaInfo)) {
    p[1] = value.red, p[2] = value.green, p[3] = value.blue;
  } else {
    p[0] = value.red, p[1] = value.green, p[2] = value.blue;
  }
}

PictureObject* State::MakePicture(int width, int height, bool raster, uint32_t alphaInfo,
                                  bool hasAlpha) {
  if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4 > kLargestPicture)
    return nullptr;
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto picture = std::make_unique<PictureObject>();
  picture->width = width;
  picture->height = height;
  picture->raster = raster;
  picture->alphaInfo = alphaInfo;
  picture->hasAlpha = hasAlpha;
  bool made = true;
  size_t rowBytes = size_t(width) * 4;
  if (raster) {
    picture->hostRaster = static_cast<REALhostRaster*>(calloc(1, sizeof(REALhostRaster)));
    picture->rowTable = static_cast<uint8_t**>(calloc(size_t(height), sizeof(uint8_t*)));
    made = picture->hostRaster && picture->rowTable;
    // Each row its own allocation: rows are found through the table only.
    for (int y = 0; made && y < height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(malloc(rowBytes + kCanarySize));
      if (!row) {
        made = false;
        break;
      }
      for (size_t i = 0; i < rowBytes; i += 4) row[i] = row[i + 1] = row[i + 2] = 255, row[i + 3] = 0;
      memset(row + rowBytes, kCanaryByte, kCanarySize);
      picture->rowTable[y] = row;
    }
    if (made) {
      picture->hostRaster->zero = 0;
      picture->hostRaster->width = width;
      picture->hostRaster->height = height;
      picture->hostRaster->valid = 1;
      picture->hostRaster->rowTable = picture->rowTable;
    }
  } else {
    // Rows padded past their pixels, as bitmap contexts often are.
    picture->bytesPerRow = (rowBytes + 15) / 16 * 16 + 16;
    size_t size = picture->bytesPerRow * size_t(height);
    picture->data = static_cast<uint8_t*>(malloc(size + kCanarySize));
    picture->context = static_cast<BitmapContextRecord*>(calloc(1, sizeof(BitmapContextRecord)));
    made = picture->data && picture->context;
    if (made) {
      memset(picture->data, 255, size);
      memset(picture->data + size, kCanaryByte, kCanarySize);
      *picture->context = {kBitmapContextMagic, picture->data, host->Options().bitsPerPixel,
                           size_t(width), size_t(height), picture->bytesPerRow, alphaInfo};
    }
  }
  if (!made) {
    FreePictureMemory(picture.get());
    free(block);
    return nullptr;
  }
  return Issue(std::move(picture), Kind::Picture, block, 16);
}

void State::FreePictureMemory(PictureObject* picture) {
  free(picture->data);
  free(picture->context);
  if (picture->rowTable)
    for (int y = 0; y < picture->height; ++y) free(picture->rowTable[y]);
  free(picture->rowTable);
  free(picture->hostRaster);
  picture->data = nullptr;
  picture->context = nullptr;
  picture->rowTable = nullptr;
  picture->hostRaster = nullptr;
}

GraphicsObject* State::MakeGraphics(PictureObject* picture) {
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto* graphics = Issue(std::make_unique<GraphicsObject>(), Kind::Graphics, block, 16);
  graphics->picture = static_cast<REALpicture>(picture->address);
  Retain(picture);
  graphics->holds.push_back(picture->address);
  return graphics;
}

void DrawPicture(REALgraphics graphics, REALpicture source, RBInteger x, RBInteger y, RBInteger w,
                 RBInteger h, RBInteger sx, RBInteger sy, RBInteger sw, RBInteger sh) {
  if (!gState) return;
  State& s = *gState;
  auto* g = s.LiveAs<GraphicsObject>(graphics, Kind::Graphics, "DrawPicture");
  auto* from = s.LiveAs<PictureObject>(source, Kind::Picture, "DrawPicture");
  if (!g || !from) return;
  auto* to = static_cast<PictureObject*>(s.Find(g->picture));
  // The declaration's defaults: the rest of the source.
  if (sw == -10000) sw = from->width - sx;
  if (sh == -10000) sh = from->height - sy;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  for (long long j = 0; j < h; ++j) {
    long long dy = y + j, fy = sy + j * sh / h;
    if (dy < 0 || dy >= to->height || fy < 0 || fy >= from->height) continue;
    for (long long i = 0; i < w; ++i) {
      long long dx = x + i, fx = sx + i * sw / w;
      if (dx < 0 || dx >= to->width || fx < 0 || fx >= from->width) continue;
      WritePixel(to, int(dx), int(dy), ReadPixel(from, int(fx), int(fy)));
    }
  }
}

namespace {

REALpicture NewPicture(RBInteger width, RBInteger height, RBInteger depth) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (depth != 32) {
    s.Problem("newPicture: depth " + std::to_string(depth) + " (only 32 is made)");
    return nullptr;
  }
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  if (!s.Allocate()) return nullptr;
  const HostOptions& options = s.host->Options();
  PictureObject* picture =
      s.MakePicture(int(width), int(height), options.kind != HostKind::Desktop,
                    options.newPictureAlphaInfo, options.newPictureHasAlpha);
  return picture ? static_cast<REALpicture>(picture->address) : nullptr;
}

PictureObject* Mask(State& s, PictureObject* picture, bool create) {
  if (picture->mask || !create) return picture->mask ? static_cast<PictureObject*>(s.Find(picture->mask)) : nullptr;
  PictureObject* mask = s.MakePicture(picture->width, picture->height, picture->raster,
                                      picture->alphaInfo, false);
  if (!mask) return nullptr;
  mask->isMask = true;
  for (int y = 0; y < mask->height; ++y)
    for (int x = 0; x < mask->width; ++x) WritePixel(mask, x, y, {0, 0, 0});
  // The picture's own reference to its mask.
  picture->mask = static_cast<REALpicture>(mask->address);
  picture->holds.push_back(mask->address);
  return mask;
}

REALpicture GetPictureMask(REALpicture handle, bool create) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "REALGetPictureMask");
  if (!picture) return nullptr;
  PictureObject* mask = Mask(s, picture, create);
  if (!mask) return nullptr;
  s.Retain(mask);
  return static_cast<REALpicture>(mask->address);
}

REALgraphics GraphicsGetter(REALpicture handle) {
  if (!gState) return nullptr;
  auto* picture = gState->LiveAs<PictureObject>(handle, Kind::Picture, "pluginPictureGraphicsGetter");
  if (!picture) return nullptr;
  GraphicsObject* graphics = gState->MakeGraphics(picture);
  return graphics ? static_cast<REALgraphics>(graphics->address) : nullptr;
}

bool LockPictureDescription(REALpicture handle, REALpictureDescription* description,
                            uint32_t kind) {
  if (!gState) return false;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "REALLockPictureDescription");
  if (!picture) return false;
  if (!description) {
    s.Problem("REALLockPictureDescription: null description");
    return false;
  }
  picture->unlockAllowance = 0;
  uint32_t offered = picture->raster ? kPictureDescHostRaster : kPictureDescBitmapContext;
  if (kind != offered || picture->refuseLock) {
    // Hosts before 2012.0 want the unlock even after a failed lock.
    if (s.host->Options().version < 2012.0) picture->unlockAllowance = 1;
    return false;
  }
  description->kind = kind;
  description->data = picture->raster ? static_cast<void*>(picture->hostRaster)
                                      : static_cast<void*>(picture->context);
  description->width = picture->width;
  description->height = picture->height;
  description->reserved16 = 0;
  description->reserved20 = false;
  ++picture->locks;
  return true;
}

void UnlockPictureDescription(REALpicture handle) {
  if (!gState) return;
  State& s = *gState;
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, "unlockPictureDescription");
  if (!picture) return;
  if (picture->locks > 0)
    --picture->locks;
  else if (picture->unlockAllowance > 0)
    --picture->unlockAllowance;
  else
    s.Problem("unlockPictureDescription: " + s.Describe(picture) + " was not locked");
}

void PictureClearCache(REALpicture handle) {
  if (!gState) return;
  if (auto* picture = gState->LiveAs<PictureObject>(handle, Kind::Picture, "REALPictureClearCache"))
    ++picture->clearCache;
}

}  // namespace

void AddPictureEntries(EntryTable& table) {
  table["newPicture"] = reinterpret_cast<void*>(&NewPicture);
  table["REALGetPictureMask"] = reinterpret_cast<void*>(&GetPictureMask);
  table["pluginPictureGraphicsGetter"] = reinterpret_cast<void*>(&GraphicsGetter);
  table["REALLockPictureDescription"] = reinterpret_cast<void*>(&LockPictureDescription);
  table["unlockPictureDescription"] = reinterpret_cast<void*>(&UnlockPictureDescription);
  table["REALPictureClearCache"] = reinterpret_cast<void*>(&PictureClearCache);
}

}  // namespace detail

using namespace detail;

REALpicture Host::NewPicture(int width, int height, uint32_t alphaInfo, bool hasAlpha) {
  if (width < 1 || height < 1) {
    Problem("NewPicture: size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  bool raster = options_.kind != HostKind::Desktop;
  if (alphaInfo == 0) {
    alphaInfo = options_.newPictureAlphaInfo;
    hasAlpha = hasAlpha || options_.newPictureHasAlpha;
  }
  PictureObject* picture = state_->MakePicture(width, height, raster, alphaInfo, hasAlpha);
  return picture ? static_cast<REALpicture>(picture->address) : nullptr;
}

namespace {

PictureObject* At(State& s, REALpicture handle, int x, int y, const char* who) {
  auto* picture = s.LiveAs<PictureObject>(handle, Kind::Picture, who);
  if (picture && (x < 0 || y < 0 || x >= picture->width || y >= picture->height)) {
    s.Problem(std::string(who) + ": (" + std::to_string(x) + ", " + std::to_string(y) +
              ") outside " + s.Describe(picture));
    return nullptr;
  }
  return picture;
}

}  // namespace

int Host::Width(REALpicture handle) const {
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "Width");
  return picture ? picture->width : 0;
}

int Host::Height(REALpicture handle) const {
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "Height");
  return picture ? picture->height : 0;
}

Pixel Host::GetPixel(REALpicture handle, int x, int y) const {
  PictureObject* picture = At(*state_, handle, x, y, "GetPixel");
  return picture ? ReadPixel(picture, x, y) : Pixel{0, 0, 0};
}

void Host::SetPixel(REALpicture handle, int x, int y, Pixel value) {
  if (PictureObject* picture = At(*state_, handle, x, y, "SetPixel")) WritePixel(picture, x, y, value);
}

uint8_t Host::FourthByte(REALpicture handle, int x, int y) const {
  PictureObject* picture = At(*state_, handle, x, y, "FourthByte");
  if (!picture) return 0;
  const uint8_t* p = PixelAddress(picture, x, y);
  return picture->raster || !FourthFirst(picture->alphaInfo) ? p[3] : p[0];
}

double Host::HorizontalResolution(REALpicture handle) const {
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "HorizontalResolution");
  return picture ? picture->horizontalResolution : 0;
}

double Host::VerticalResolution(REALpicture handle) const {
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "VerticalResolution");
  return picture ? picture->verticalResolution : 0;
}

REALpicture Host::MaskOf(REALpicture handle, bool create) {
  auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "MaskOf");
  if (!picture) return nullptr;
  PictureObject* mask = Mask(*state_, picture, create);
  return mask ? static_cast<REALpicture>(mask->address) : nullptr;
}

void Host::RefuseLock(REALpicture handle, bool refuse) {
  if (auto* picture = state_->LiveAs<PictureObject>(handle, Kind::Picture, "RefuseLock"))
    picture->refuseLock = refuse;
}

int Host::ClearCacheCount(REALpicture handle) const {
  auto* picture = static_cast<PictureObject*>(state_->Find(handle));
  return picture && picture->kind == Kind::Picture ? picture->clearCache : 0;
}

bool Host::IsLocked(REALpicture handle) const {
  auto* picture = static_cast<PictureObject*>(state_->Find(handle));
  return picture && picture->kind == Kind::Picture && picture->alive && picture->locks > 0;
}

}  // namespace standin
