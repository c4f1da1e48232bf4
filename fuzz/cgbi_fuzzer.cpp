// OpenSpecialData on arbitrary data, then the converted image decoded. When
// the conversion is accepted, SourceData must be a standard PNG: whole
// chunks with no CgBI among them, SwapRB set, and the IDAT chunks together
// one complete zlib stream whose chunks carry correct CRCs.
// Layout: flags, gamma, data.
#include <zlib.h>

#include <cstring>

#include "harness.h"
#include "pngzux/declarations.h"

namespace {

constexpr auto& kOpenSpecialData = pngzux::reader::kOpenSpecialData;
constexpr auto& kApplyOptions = pngzux::reader::kApplyOptions;
constexpr auto& kReadPicture = pngzux::reader::kReadPicture;
// The form of ReadRow that returns a new block for each row, which the caller has to release.
constexpr auto& kReadRow = pngzux::reader::kReadRowNew;

// Reads a big-endian number, as PNG stores them: bytes 00 00 01 02 give 258. The caller must have
// checked that four bytes are there.
uint32_t U32(const std::string& s, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void CheckConverted(const std::string& png) {
  if (png.size() < 8 || std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
    fuzz::Fail("SourceData does not begin with the PNG signature");
  z_stream z{};
  if (inflateInit(&z) != Z_OK) fuzz::Fail("inflateInit");
  unsigned char sink[16384];
  bool idat = false, ended = false;
  int rc = Z_OK;
  for (size_t at = 8; at < png.size();) {
    if (png.size() - at < 12) fuzz::Fail("SourceData ends inside a chunk header");
    uint32_t length = U32(png, at);
    if (length > png.size() - at - 12) fuzz::Fail("SourceData has a chunk past its end");
    std::string type = png.substr(at + 4, 4);
    if (type == "CgBI") fuzz::Fail("SourceData keeps a CgBI chunk");
    if (type == "IDAT") {
      idat = true;
      uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
      if (crc != U32(png, at + 8 + length)) fuzz::Fail("an IDAT chunk of SourceData has a wrong CRC");
      if (ended && length) fuzz::Fail("IDAT data after the end of the zlib stream");
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + at + 8));
      z.avail_in = length;
      while (!ended && (z.avail_in || rc == Z_OK)) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
          ended = true;
        else if (rc == Z_BUF_ERROR && z.avail_in == 0)
          break;
        else if (rc != Z_OK)
          fuzz::Fail(std::string("IDAT data are no zlib stream: ") + (z.msg ? z.msg : ""));
      }
      if (z.avail_in) fuzz::Fail("IDAT data after the end of the zlib stream");
    }
    at += size_t(length) + 12;
  }
  inflateEnd(&z);
  if (idat && !ended) fuzz::Fail("the zlib stream of SourceData does not end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::Host& host = fuzz::Host();
  fuzz::Input in(data, size);
  uint8_t flags = in.Byte();
  double gamma = in.Pick(fuzz::kGammas);
  REALstring s = host.NewString(in.Rest(), kEncodingNone);

  REALobject reader = host.NewObject("PNGReaderZUX");
  if (!reader) fuzz::Fail("no PNGReaderZUX");
  host.SetBoolean(reader, "AllowDamaged", flags & 1);
  bool opened = fuzz::CallIf<bool>(reader, kOpenSpecialData, false, s);
  if (opened) {
    if (!host.GetBoolean(reader, "SwapRB")) fuzz::Fail("OpenSpecialData left SwapRB false");
    REALstring source = host.GetString(reader, "SourceData");
    if (!source || source == s) fuzz::Fail("SourceData is not the converted string");
    CheckConverted(host.Bytes(source));
  } else if (REALstring source = host.GetString(reader, "SourceData")) {
    // Converted, but too short to open.
    CheckConverted(host.Bytes(source));
  }
  // Tried even when opening failed, so the reader's calls are also exercised in that state.
  if (fuzz::CallIf<bool>(reader, kApplyOptions, false, gamma, -1.0)) {
    if (flags & 2) {
      // The limit of 64 rows bounds the time spent on a tall image.
      for (int i = 0; i < 64; ++i) {
        REALmemoryBlock row = fuzz::CallIf<REALmemoryBlock>(reader, kReadRow, nullptr);
        if (!row) break;
        host.Release(row);
      }
    } else {
      fuzz::CallIf<bool>(reader, kReadPicture, false);
    }
  }
  // Both handles go before Check, which fails on the problems the host reports, leaks among them.
  host.Release(reader);
  host.Release(s);
  fuzz::Check(data, size);
  return 0;
}
