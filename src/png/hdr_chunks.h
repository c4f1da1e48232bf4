// The HDR and wide-gamut chunks of the PNG Third Edition, which libpng
// 1.6.39 does not know: cICP (coding-independent code points, ITU-T H.273),
// mDCV (mastering display colour volume) and cLLI (content light level).
// Their data parsed into fields and fields serialised into data, with the
// standard's checks; the reader keeps the chunks through libpng's
// unknown-chunk interface and the writer writes them as unknown chunks.
#pragma once

#include <cstddef>
#include <cstdint>

struct CodingIndependentCodePoints {  // cICP
  uint8_t colourPrimaries;
  uint8_t transferFunction;
  uint8_t matrixCoefficients;  // 0: PNG holds RGB only
  uint8_t videoFullRange;      // 0 narrow, 1 full
};

// mDCV: chromaticities in units of 0.00002, luminances of 0.0001 cd/m2.
struct MasteringDisplayColourVolume {
  uint16_t redX, redY, greenX, greenY, blueX, blueY;
  uint16_t whiteX, whiteY;
  uint32_t maxLuminance;
  uint32_t minLuminance;
};

// cLLI: in units of 0.0001 cd/m2.
struct ContentLightLevel {
  uint32_t maxContentLightLevel;       // MaxCLL
  uint32_t maxFrameAverageLightLevel;  // MaxFALL
};

constexpr size_t kCICPBytes = 4;
constexpr size_t kMDCVBytes = 24;
constexpr size_t kCLLIBytes = 8;

constexpr double kChromaticityUnit = 0.00002;
constexpr double kLuminanceUnit = 0.0001;

// Each parser takes the chunk's data (without length, type and CRC) and
// returns why it is not a valid chunk of its kind, or null with the fields.
const char* ParseCICP(const uint8_t* data, size_t length, CodingIndependentCodePoints* out);
const char* ParseMDCV(const uint8_t* data, size_t length, MasteringDisplayColourVolume* out);
const char* ParseCLLI(const uint8_t* data, size_t length, ContentLightLevel* out);

// Why these fields cannot be written, or null: cICP's matrix coefficients
// must be 0 (RGB) and its range flag 0 or 1; four-byte values stop at
// 2^31 - 1, as every PNG four-byte integer does.
const char* CheckCICP(const CodingIndependentCodePoints& fields);
const char* CheckMDCV(const MasteringDisplayColourVolume& fields);
const char* CheckCLLI(const ContentLightLevel& fields);

// The chunk data of checked fields, into out (the kind's size in bytes).
void SerializeCICP(const CodingIndependentCodePoints& fields, uint8_t out[kCICPBytes]);
void SerializeMDCV(const MasteringDisplayColourVolume& fields, uint8_t out[kMDCVBytes]);
void SerializeCLLI(const ContentLightLevel& fields, uint8_t out[kCLLIBytes]);

// Values in the chunks' units from chromaticities (0 to 1.31070) and
// luminances in cd/m2 (0 to 214748.3647), rounded to the nearest unit;
// false for a value outside that range, or NaN.
bool ChromaticityUnits(double value, uint16_t* units);
bool LuminanceUnits(double candelas, uint32_t* units);

// Where the three may stand: each at most once, before PLTE and the image
// data.
enum class HdrChunk : uint8_t { kCICP, kMDCV, kCLLI };
struct HdrChunksSeen {
  bool seen[3];  // by HdrChunk
};
// The chunk's four letters, as libpng's unknown-chunk lists take them.
const char* HdrChunkName(HdrChunk chunk);
// Why this chunk may not stand here, or null (and it is marked seen):
// afterPalette, afterImageData say what came before it in the file.
const char* CheckHdrChunkPlace(HdrChunk chunk, HdrChunksSeen& seen, bool afterPalette, bool afterImageData);
