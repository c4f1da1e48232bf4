/*
 * Converts three PNG chunk kinds between raw bytes and field structs, and decides whether a chunk
 * may stand at its place in the file. Each parser tests the length, decodes into a local struct,
 * runs the matching check and only then fills the caller's struct. The serialisers check nothing,
 * so fields a caller built itself have to pass the check first. Failures come back as message
 * pointers, with null for success. The only state is the caller's HdrChunksSeen, which
 * CheckHdrChunkPlace updates.
 */
#include "png/hdr_chunks.h"

#include <cmath>
#include <initializer_list>

#include "host/messages.h"
#include "png/chunks.h"
#include "png/frame_control.h"

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Writes the high byte first whatever the host's byte order, and returns the position after the
// value so that calls can be chained.
uint8_t* Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
  return p + 2;
}
uint8_t* Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
  return p + 4;
}

// value / unit rounded, when it lies in 0 to max units.
bool Units(double value, double unit, double max, double* units) {
  if (!(value >= 0.0)) return false;  // NaN too
  // Rounding absorbs the division's error: 0.3127 / 0.00002 may land just beside 15635 and still
  // gives 15635.
  double rounded = std::floor(value / unit + 0.5);
  // Tested after rounding and before the callers narrow the result, since converting an
  // out-of-range double to an integer is undefined. Infinity stops here as well.
  if (rounded > max) return false;
  *units = rounded;
  return true;
}

}  // namespace

// The colour primaries and transfer function are not examined: any byte value passes.
const char* CheckCICP(const CodingIndependentCodePoints& fields) {
  if (fields.matrixCoefficients != 0) return msg::kCICPMatrixNotRGB;
  if (fields.videoFullRange > 1) return msg::kCICPRangeFlag;
  return nullptr;
}

// 0x7FFFFFFF is still accepted and 0x80000000 is the first value refused. The chromaticities need
// no test, as every 16-bit value fits.
const char* CheckMDCV(const MasteringDisplayColourVolume& fields) {
  if (fields.maxLuminance > kPngUInt31Max || fields.minLuminance > kPngUInt31Max)
    return msg::kMDCVLuminanceTooLarge;
  return nullptr;
}

const char* CheckCLLI(const ContentLightLevel& fields) {
  if (fields.maxContentLightLevel > kPngUInt31Max || fields.maxFrameAverageLightLevel > kPngUInt31Max)
    return msg::kCLLILevelTooLarge;
  return nullptr;
}

const char* ParseCICP(const uint8_t* data, size_t length, CodingIndependentCodePoints* out) {
  // Comes before any byte is read, so the fixed offsets below stay inside the data.
  if (length != kCICPBytes || !data) return msg::kCICPLength;
  CodingIndependentCodePoints fields{data[0], data[1], data[2], data[3]};
  // On failure the caller's struct keeps what it held.
  if (const char* why = CheckCICP(fields)) return why;
  *out = fields;
  return nullptr;
}

const char* ParseMDCV(const uint8_t* data, size_t length, MasteringDisplayColourVolume* out) {
  if (length != kMDCVBytes || !data) return msg::kMDCVLength;
  // Eight 16-bit values fill bytes 0 to 15 and two 32-bit ones bytes 16 to 23. The initialisers
  // follow the struct's member order, so reordering its members would silently mix up the fields.
  MasteringDisplayColourVolume fields{Get16(data),
                                      Get16(data + 2),
                                      Get16(data + 4),
                                      Get16(data + 6),
                                      Get16(data + 8),
                                      Get16(data + 10),
                                      Get16(data + 12),
                                      Get16(data + 14),
                                      ReadBigEndian32(data + 16),
                                      ReadBigEndian32(data + 20)};
  if (const char* why = CheckMDCV(fields)) return why;
  *out = fields;
  return nullptr;
}

const char* ParseCLLI(const uint8_t* data, size_t length, ContentLightLevel* out) {
  if (length != kCLLIBytes || !data) return msg::kCLLILength;
  ContentLightLevel fields{ReadBigEndian32(data), ReadBigEndian32(data + 4)};
  if (const char* why = CheckCLLI(fields)) return why;
  *out = fields;
  return nullptr;
}

void SerializeCICP(const CodingIndependentCodePoints& fields, uint8_t out[kCICPBytes]) {
  out[0] = fields.colourPrimaries;
  out[1] = fields.transferFunction;
  out[2] = fields.matrixCoefficients;
  out[3] = fields.videoFullRange;
}

void SerializeMDCV(const MasteringDisplayColourVolume& fields, uint8_t out[kMDCVBytes]) {
  uint8_t* p = out;
  // Must keep the order in which ParseMDCV reads, or a written chunk would not read back the same.
  for (uint16_t v : {fields.redX, fields.redY, fields.greenX, fields.greenY, fields.blueX, fields.blueY,
                     fields.whiteX, fields.whiteY})
    p = Put16(p, v);
  p = Put32(p, fields.maxLuminance);
  Put32(p, fields.minLuminance);
}

void SerializeCLLI(const ContentLightLevel& fields, uint8_t out[kCLLIBytes]) {
  // The inner call writes bytes 0 to 3 and returns out + 4, where the outer one writes the second
  // level.
  Put32(Put32(out, fields.maxContentLightLevel), fields.maxFrameAverageLightLevel);
}

bool ChromaticityUnits(double value, uint16_t* units) {
  double rounded;
  if (!Units(value, kChromaticityUnit, 0xFFFF, &rounded)) return false;
  *units = uint16_t(rounded);
  return true;
}

bool LuminanceUnits(double candelas, uint32_t* units) {
  double rounded;
  // The limit is the one CheckMDCV and CheckCLLI apply, so a converted value passes them: 1000
  // cd/m2 becomes 10000000.
  if (!Units(candelas, kLuminanceUnit, kPngUInt31Max, &rounded)) return false;
  *units = uint32_t(rounded);
  return true;
}

namespace {

struct HdrChunkTexts {
  const char* name;
  const char* twice;
  const char* late;
};
// Indexed by HdrChunk's numeric value, so the rows must stay in the enumerators' order.
constexpr HdrChunkTexts kHdrChunkTexts[] = {
    {"cICP", msg::kCICPTwice, msg::kCICPLate},
    {"mDCV", msg::kMDCVTwice, msg::kMDCVLate},
    {"cLLI", msg::kCLLITwice, msg::kCLLILate},
};

}  // namespace

const char* HdrChunkName(HdrChunk chunk) { return kHdrChunkTexts[unsigned(chunk)].name; }

// The caller keeps one HdrChunksSeen per image, all false at the start, and passes it for each
// chunk met.
const char* CheckHdrChunkPlace(HdrChunk chunk, HdrChunksSeen& seen, bool afterPalette, bool afterImageData) {
  bool& already = seen.seen[unsigned(chunk)];
  if (already) return kHdrChunkTexts[unsigned(chunk)].twice;
  if (afterPalette || afterImageData) return kHdrChunkTexts[unsigned(chunk)].late;
  // Marked only once accepted: a late chunk stays unmarked, so a second late one is again reported
  // as late and not as a duplicate.
  already = true;
  return nullptr;
}
