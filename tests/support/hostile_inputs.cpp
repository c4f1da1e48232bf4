/*
 * Assembles PNG files from a signature, a header and image or text chunks whose declared or
 * inflated size far exceeds their bytes. ZeroStream supplies the endless streams of zeros by
 * repeating one compressed block, and the bomb builders wrap them in IDAT. TextBombPng and
 * ShortImagePng use finished zlib streams instead, so there the excess lies in the texts or in the
 * header's dimensions.
 */
#include "hostile_inputs.h"

#include <zlib.h>

#include <vector>

#include "png_chunks.h"

namespace hostile {
namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// The braced list fixes the length at four, so zero bytes are kept.
std::string U32(uint32_t v) { return std::string({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }

std::string Header(uint32_t w, uint32_t h, int depth, int colorType, bool interlaced = false) {
  return pngtest::MakeChunk(
      "IHDR", U32(w) + U32(h) + std::string({char(depth), char(colorType), 0, 0, char(interlaced)}));
}

// Deflates `input` with a sync flush, appending to out.
void Flush(z_stream& z, const std::string& input, std::string& out) {
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  std::vector<unsigned char> buffer(1 << 16);
  // A completely filled buffer may mean more output is pending; spare room means the flush is
  // done.
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
  } while (z.avail_out == 0);
}

}  // namespace

std::string ZeroStream(const std::string& prefix, size_t size, int windowBits) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  // The first flush takes the prefix and 1 MiB of zeros, far more than the 32 KiB window, so no
  // later match can reach the prefix.
  Flush(z, prefix + zeros, out);
  // Once the window holds only zeros, a block of zeros decodes the same
  // wherever it stands: one is made and repeated.
  std::string block;
  // A sync flush ends on a byte boundary, which is what lets copies of this block be appended
  // directly. Whole copies are added, so the result can exceed size by part of a block.
  Flush(z, zeros, block);
  // The stream is dropped without Z_FINISH, so no final block or checksum is written.
  deflateEnd(&z);
  while (out.size() < size) out += block;
  return out;
}

std::string TextBombPng(size_t count, const std::string& type, bool afterImage, size_t inflated, char fill) {
  std::string zeros(inflated, fill);
  uLongf size = compressBound(uLong(zeros.size()));
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(zeros.data()),
            uLong(zeros.size()), 9);
  // compress2 replaced the bound in size with the length actually written.
  stream.resize(size);
  // Keyword, then a compressed zTXt or iTXt (no language, no translation).
  const std::string head = type == "iTXt" ? std::string("Bomb\0\1\0\0\0", 9) : std::string("Bomb\0\0", 6);
  const std::string text = pngtest::MakeChunk(type, head + stream);
  std::string texts;
  // Each copy is the same finished chunk, so the text is compressed only once however large count
  // is.
  for (size_t i = 0; i < count; ++i) texts += text;
  std::string row("\0\x80", 2);
  z_stream z{};
  deflateInit(&z, 9);
  std::string image;
  Flush(z, row, image);
  // The row is already flushed, so only an empty final block and the Adler-32 remain, which fit in
  // 16 bytes.
  unsigned char end[16];
  z.next_in = nullptr;
  z.avail_in = 0;
  z.next_out = end;
  z.avail_out = sizeof end;
  deflate(&z, Z_FINISH);
  image.append(reinterpret_cast<char*>(end), sizeof end - z.avail_out);
  deflateEnd(&z);
  const std::string idat = pngtest::MakeChunk("IDAT", image);
  return kSignature + Header(1, 1, 8, 0) + (afterImage ? idat + texts : texts + idat) +
         pngtest::MakeChunk("IEND", "");
}

std::string ShortImagePng(uint32_t width, uint32_t height, uint32_t rows, int depth, int colorType,
                          bool interlaced) {
  int channels = colorType == 6 ? 4 : colorType == 4 ? 2 : colorType == 2 ? 3 : 1;
  // Bits round up to whole bytes, plus one filter byte: 10 grey pixels at depth 1 take 2 + 1 = 3
  // bytes, and 8000 RGBA pixels at depth 8 take 32001.
  size_t rowBytes = (size_t(width) * channels * depth + 7) / 8 + 1;
  std::string zeros(rowBytes * rows, '\0');
  uLongf size = compressBound(uLong(zeros.size()));
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(zeros.data()),
            uLong(zeros.size()), 9);
  stream.resize(size);
  return kSignature + Header(width, height, depth, colorType, interlaced) +
         pngtest::MakeChunk("IDAT", stream) + pngtest::MakeChunk("IEND", "");
}

std::string ZeroImagePng(uint32_t width, uint32_t height, int colorType, size_t compressed, bool interlaced) {
  // With no prefix, filter bytes and samples alike are zero, so each row is unfiltered.
  return kSignature + Header(width, height, 8, colorType, interlaced) +
         pngtest::MakeChunk("IDAT", ZeroStream("", compressed, 15)) + pngtest::MakeChunk("IEND", "");
}

std::string HugeChunkPng(const std::string& type) {
  // The file stops right after the type, so neither data nor CRC backs the claimed length.
  return kSignature + Header(1, 1, 8, 0) + U32(0x7FFFFFFF) + type;
}

std::string ExtraImageDataPng(size_t extra, bool interlaced) {
  std::string row("\0\x80", 2);  // filter byte, one grey pixel
  // The prefix completes the only pixel; everything ZeroStream adds lies beyond the image.
  return kSignature + Header(1, 1, 8, 0, interlaced) +
         pngtest::MakeChunk("IDAT", ZeroStream(row, extra, 15)) + pngtest::MakeChunk("IEND", "");
}

std::string CgbiBomb(size_t size, unsigned width, unsigned height, int depth) {
  // Window bits of -15 give the raw deflate that goes with the CgBI chunk before IHDR.
  return kSignature + pngtest::MakeChunk("CgBI", std::string("\x50\x00\x20\x06", 4)) +
         Header(width, height, depth, 6) + pngtest::MakeChunk("IDAT", ZeroStream("", size, -15)) +
         pngtest::MakeChunk("IEND", "");
}

}  // namespace hostile
