// What the plugin does with each kind of chunk, one row a chunk, on the
// model of libpng's PNG_KNOWN_CHUNKS. Every list of chunks and every check by
// chunk is made from this table, so a column changes one behaviour alone.
// A chunk without a row is skipped unread by every reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ChunkRow {
  char name[5];
  // Every reader (the one-call loaders too) uses it: libpng reads it for
  // all of them (gamma and sRGB for the gamma correction, the ICC profile,
  // the pictures' resolution).
  bool everyReader;
  // PNGReaderZUX reports it through its methods: libpng reads it for that
  // reader alone, and skips it unread for the loaders.
  bool reported;
  // Longer than MaxChunkBytes, it ends the reading call with Error (libpng
  // itself only warns and reads the whole chunk all the same). Chunks
  // skipped unread cost nothing, and the image data have bounds of their own.
  bool failsPastMaxChunkBytes;
  // What libpng keeps or inflates of it counts toward MaxMetadataBytes.
  bool budgeted;
  // A text chunk: the budget drops the three kinds together.
  bool text;
  // libpng does not know it: it is kept whole as an unknown chunk and
  // parsed here.
  bool unknownToLibpng;
};

// clang-format off
inline constexpr ChunkRow kChunkTable[] = {
  //  name   every  reported  fails past  budgeted  text   unknown
  //         reader           MaxChunkBytes            to libpng
    {"IHDR", false, false,    false,      false,    false, false},  // critical: always read
    {"PLTE", false, false,    false,      false,    false, false},
    {"IDAT", false, false,    false,      false,    false, false},  // bounded after the image (reader/)
    {"IEND", false, false,    false,      false,    false, false},
    {"tRNS", false, false,    false,      false,    false, false},  // libpng never drops it
    {"gAMA", true,  false,    false,      false,    false, false},
    {"sRGB", true,  false,    false,      false,    false, false},
    {"iCCP", true,  false,    false,      true,     false, false},
    {"pHYs", true,  false,    false,      false,    false, false},
    {"tEXt", false, true,     true,       true,     true,  false},
    {"zTXt", false, true,     true,       true,     true,  false},
    {"iTXt", false, true,     true,       true,     true,  false},
    {"eXIf", false, true,     true,       true,     false, false},
    {"tIME", false, true,     true,       false,    false, false},
    {"bKGD", false, true,     true,       false,    false, false},
    {"cICP", false, true,     true,       false,    false, true},
    {"mDCV", false, true,     true,       false,    false, true},
    {"cLLI", false, true,     true,       false,    false, true},
};
// clang-format on

// PNG's four-byte integers (chunk lengths, header fields) are big-endian.
constexpr uint32_t ReadBigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A chunk type as the four bytes of its name read big-endian, as a chunk
// header holds it.
constexpr uint32_t ChunkType(const char* name) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

constexpr bool ValidRows() {
  for (size_t i = 0; i < sizeof kChunkTable / sizeof kChunkTable[0]; ++i) {
    for (int k = 0; k < 4; ++k) {
      const char c = kChunkTable[i].name[k];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    if (kChunkTable[i].name[4] != '\0') return false;
    for (size_t j = 0; j < i; ++j) {
      if (ChunkType(kChunkTable[j].name) == ChunkType(kChunkTable[i].name)) return false;
    }
  }
  return true;
}
static_assert(ValidRows(), "chunk names are four letters, each in one row");

// The row of a chunk type, or null when the table has none.
constexpr const ChunkRow* FindChunk(uint32_t type) {
  for (const ChunkRow& row : kChunkTable) {
    if (ChunkType(row.name) == type) return &row;
  }
  return nullptr;
}

// Whether a chunk type has the property; false for a type without a row.
template <bool ChunkRow::*Column>
constexpr bool ChunkIs(uint32_t type) {
  const ChunkRow* row = FindChunk(type);
  return row && row->*Column;
}

// The names of the rows with the property, each with a terminating zero
// (five bytes a name), in table order, as libpng's chunk lists take them.
template <bool ChunkRow::*Column>
constexpr size_t ChunkCount() {
  size_t count = 0;
  for (const ChunkRow& row : kChunkTable) count += row.*Column ? 1 : 0;
  return count;
}
template <bool ChunkRow::*Column>
constexpr std::array<unsigned char, 5 * ChunkCount<Column>()> ChunkNames() {
  std::array<unsigned char, 5 * ChunkCount<Column>()> names{};
  size_t at = 0;
  for (const ChunkRow& row : kChunkTable) {
    if (!(row.*Column)) continue;
    for (int k = 0; k < 5; ++k) names[at++] = static_cast<unsigned char>(row.name[k]);
  }
  return names;
}

inline constexpr uint32_t kIDAT = ChunkType("IDAT");
inline constexpr uint32_t ksRGB = ChunkType("sRGB");
inline constexpr uint32_t kiCCP = ChunkType("iCCP");
inline constexpr uint32_t keXIf = ChunkType("eXIf");
inline constexpr uint32_t ktEXt = ChunkType("tEXt");
inline constexpr uint32_t kzTXt = ChunkType("zTXt");
inline constexpr uint32_t kiTXt = ChunkType("iTXt");
