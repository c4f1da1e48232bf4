// Small files that ask a PNG decoder for far more work or memory than they
// weigh, made on the spot: a chunk whose length field claims 2 GiB, image
// data that go on long after the image, and CgBI deflate bombs.
#pragma once

#include <cstddef>
#include <string>

namespace hostile {

// 41 bytes: the signature, a 1 x 1 grey IHDR, then the length (2^31 - 1) and
// type of a chunk and nothing more.
std::string HugeChunkPng(const std::string& type);

// A 1 x 1 grey image whose image data stream goes on with about `extra`
// compressed bytes of zeros (each byte inflating to about 1000) and never
// ends; then IEND. Interlaced, the one pixel is Adam7's first pass.
std::string ExtraImageDataPng(size_t extra, bool interlaced = false);

// A 1 x 1 grey image carrying `count` compressed text chunks ("zTXt" or
// "iTXt") whose text each inflates to `inflated` bytes of `fill` (7,999,000
// by default: just within libpng's 8,000,000-byte limit for one chunk) from
// about a thousandth of that; before the image data, or after them. libpng
// keeps a text up to its first zero byte: zeros cost the inflating only.
std::string TextBombPng(size_t count, const std::string& type = "zTXt", bool afterImage = false,
                        size_t inflated = 7999000, char fill = 'A');

// A header that declares width x height pixels (RGBA at `depth` bits
// unless colorType says otherwise) with the image data of only `rows` rows
// of zeros, then IEND: 8000 x 8000 RGBA with 2 rows is a 142-byte file.
// Interlaced, the data are the first `rows` rows of zeros of the passes.
std::string ShortImagePng(uint32_t width, uint32_t height, uint32_t rows, int depth = 8, int colorType = 6,
                          bool interlaced = false);

// A header of width x height at 8 bits of this colour type whose image data
// are about `compressed` bytes of a zlib stream of zeros that never ends:
// as much as deflate's best ratio needs to fill the image, so only the
// pictures' size can stop it.
std::string ZeroImagePng(uint32_t width, uint32_t height, int colorType, size_t compressed,
                         bool interlaced = false);

// CgBI data whose one raw deflate stream holds about `size` compressed bytes
// of zeros. The header claims width x height at 16 bits RGBA (65535 x 65535
// by default: about 32 GiB, beyond any ratio), or at 8 bits RGBA.
std::string CgbiBomb(size_t size, unsigned width = 65535, unsigned height = 65535, int depth = 16);

// A stream of zeros at deflate's best: `prefix` and then zeros, about
// `size` compressed bytes, without a final block. windowBits as deflateInit2
// takes them (15 zlib, -15 raw).
std::string ZeroStream(const std::string& prefix, size_t size, int windowBits);

}  // namespace hostile
