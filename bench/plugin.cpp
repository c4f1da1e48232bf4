/*
 * Turns the plugin's entry points into plain C++ calls that a benchmark can time or measure. The
 * constructor loads the plugin and looks up every function once, throwing if one is absent, so
 * later calls go straight through stored pointers. Calls that need a reader or writer make a new
 * one, run its steps in the required order, stop at the first that fails and release the object
 * before returning. The picture helpers at the end move pixels between packed byte arrays and host
 * pictures, one row at a time.
 */
#include "plugin.h"
#include "pngzux/declarations.h"

#include <stdexcept>

namespace bench {

namespace {

constexpr const char* kReader = "PNGReaderZUX";
constexpr const char* kWriter = "PNGWriterZUX";

standin::HostOptions OptionsFor(standin::HostKind kind) {
  standin::HostOptions options;
  options.kind = kind;
  return options;
}

}  // namespace

// The object is needed only to find its class's method. The result takes its type from the handle,
// so assigning it to a member with a different signature doesn't compile.
template <typename Signature>
Signature* Plugin::Method(REALobject object, const pngzux::Method<Signature>& method) {
  void* f = host_.FindMethod(object, method);
  if (!f) throw std::runtime_error(std::string("the plugin has no method ") + method.declaration);
  return reinterpret_cast<Signature*>(f);
}

template <typename Signature>
Signature* Plugin::Global(const pngzux::GlobalMethod<Signature>& method) {
  void* f = host_.FindGlobal(method);
  if (!f) throw std::runtime_error(std::string("the plugin has no global method ") + method.declaration);
  return reinterpret_cast<Signature*>(f);
}

Plugin::Plugin(standin::HostKind kind, const std::string& path) : Plugin(OptionsFor(kind), path) {}

Plugin::Plugin(const standin::HostOptions& options, const std::string& path) : host_(options) {
  // An empty path loads the host's default build of the plugin.
  if (!(path.empty() ? host_.Load() : host_.Load(path)))
    throw std::runtime_error("the stand-in host could not load the plugin");
  loadPicture_ = Global(pngzux::global::kStringToPNGPicture);
  loadPictureWithMask_ = Global(pngzux::global::kStringToPicture);
  pictureToString4_ = Global(pngzux::global::kPictureToString4);
  pictureToString5_ = Global(pngzux::global::kPictureToString5);

  // This reader, like the writer below, exists only for the lookups. The pointers are kept after
  // its release and called with other objects of the same class.
  REALobject reader = host_.NewObject(kReader);
  openData_ = Method(reader, pngzux::reader::kOpenData);
  openSpecialData_ = Method(reader, pngzux::reader::kOpenSpecialData);
  applyOptions_ = Method(reader, pngzux::reader::kApplyOptions);
  readRow_ = Method(reader, pngzux::reader::kReadRow);
  host_.Release(reader);

  REALobject writer = host_.NewObject(kWriter);
  openWriteDestination_ = Method(writer, pngzux::writer::kOpenWriteDestination);
  setRGBPicture_ = Method(writer, pngzux::writer::kSetRGBPicture);
  setGrayPicture_ = Method(writer, pngzux::writer::kSetGrayPicture);
  setPalettePicture_ = Method(writer, pngzux::writer::kSetPalettePicture);
  setPaletteData_ = Method(writer, pngzux::writer::kSetPaletteData);
  setPalette_ = Method(writer, pngzux::writer::kSetPalette);
  setHeader_ = Method(writer, pngzux::writer::kSetHeader);
  setGamma_ = Method(writer, pngzux::writer::kSetGamma);
  writeInfo_ = Method(writer, pngzux::writer::kWriteInfo);
  writeRows_ = Method(writer, pngzux::writer::kWriteRows);
  writeEnd_ = Method(writer, pngzux::writer::kWriteEnd);
  finish_ = Method(writer, pngzux::writer::kFinish);
  host_.Release(writer);
}

REALobject Plugin::LoadPicture(REALstring data) { return loadPicture_(data, 0.0f, false); }

REALpicture Plugin::LoadPictureWithMask(REALstring data) { return loadPictureWithMask_(data, 0.0f, false); }

// `rows` must hold one block for each image row, since its size is used as the height.
bool Plugin::ReadRows(REALstring data, const std::vector<REALmemoryBlock>& rows) {
  REALobject reader = host_.NewObject(kReader);
  bool ok = openData_(reader, data) && applyOptions_(reader, -1.0, -1.0);
  // Interlacing is used as the number of passes and is read only once the options are applied;
  // after a failure it counts as 0 and no row is read. Seven passes over 2048 rows make 14,336
  // ReadRow calls, with row y going to the same block each time.
  RBInteger passes = ok ? host_.GetInteger(reader, "Interlacing") : 0;
  for (RBInteger pass = 0; ok && pass < passes; ++pass)
    for (size_t y = 0; ok && y < rows.size(); ++y) ok = readRow_(reader, rows[y]);
  host_.Release(reader);
  return ok;
}

bool Plugin::OpenSpecialData(REALstring data) {
  REALobject reader = host_.NewObject(kReader);
  bool ok = openSpecialData_(reader, data);
  host_.Release(reader);
  return ok;
}

REALstring Plugin::PictureToString(REALpicture picture, REALpicture mask, bool interlace) {
  // The mask decides which of the two global overloads runs; the one without a mask parameter is
  // used when it is null.
  if (mask) return pictureToString5_(picture, mask, 0.0f, interlace, -1);
  return pictureToString4_(picture, 0.0f, interlace, -1);
}

REALstring Plugin::WriterToString(int kind, REALpicture picture, REALpicture mask, REALarray palette,
                                  bool interlace) {
  REALobject writer = host_.NewObject(kWriter);
  // A null destination makes the writer keep the PNG in memory, to be fetched by Finish.
  bool ok = openWriteDestination_(writer, nullptr);
  switch (kind) {
    case 0: ok = ok && setGrayPicture_(writer, picture, mask); break;
    // The palette is handed over before the picture. `mask` is not used for this kind.
    case 3: ok = ok && setPaletteData_(writer, palette) && setPalettePicture_(writer, picture); break;
    default: ok = ok && setRGBPicture_(writer, picture, mask); break;
  }
  ok = ok && setHeader_(writer, interlace, -1, -1);
  // The palette goes in after the header and before WriteInfo, and only for kind 3.
  if (kind == 3) ok = ok && setPalette_(writer);
  ok = ok && setGamma_(writer, 0.0) && writeInfo_(writer) && writeRows_(writer) && writeEnd_(writer);
  // Finish is called only if every step succeeded; otherwise the result is null. The string is
  // returned after the writer is released, and the caller must release it.
  REALstring png = ok ? finish_(writer) : nullptr;
  host_.Release(writer);
  return png;
}

std::vector<uint8_t> Plugin::PicturePixels(REALobject loaded) {
  REALpicture picture = host_.GetObject(loaded, "Pict");
  REALpicture mask = host_.GetObject(loaded, "Mask");
  int w = host_.Width(picture), h = host_.Height(picture);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &out[size_t(y) * w * 4];
    // Both reads step 4 bytes a pixel through the same output row. Rows are packed: at width 100,
    // row 2 starts at byte 800.
    host_.ReadRow(picture, y, row, 4);
    if (mask) host_.ReadMaskRow(mask, y, row, 4);
  }
  return out;
}

REALpicture Plugin::NewPicture(uint32_t width, uint32_t height, const uint8_t* rgb) {
  REALpicture picture = host_.NewPicture(int(width), int(height));
  // The source rows are packed at 3 bytes a pixel without padding, so at width 100 row 2 starts at
  // byte 600. The size_t cast keeps the offset from wrapping at 32 bits for large images.
  for (uint32_t y = 0; y < height; ++y) host_.WriteRow(picture, int(y), rgb + size_t(y) * width * 3, 3);
  return picture;
}

REALpicture Plugin::NewMask(uint32_t width, uint32_t height, const uint8_t* alpha) {
  // A mask is an ordinary host picture of the same size; only the way its rows are written
  // differs.
  REALpicture mask = host_.NewPicture(int(width), int(height));
  // One byte a pixel: the alpha is the last (only) channel.
  for (uint32_t y = 0; y < height; ++y) host_.WriteMaskRow(mask, int(y), alpha + size_t(y) * width, 1);
  return mask;
}

}  // namespace bench
