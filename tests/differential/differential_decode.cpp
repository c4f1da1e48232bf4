/*
 * Decodes a PNG held in memory to rows with libpng, either straight from the bytes or through a
 * FastDecode attached to the same kind of read struct, and names the first thing in which two
 * results differ. Both ways go through Decode, so limits, transformations and error handling are
 * set alike. The callbacks reach the current Run through libpng's error and io pointers and write
 * into its Decoded. An error jumps back into DecodeWith and leaves what was gathered so far.
 * DecodeFast replaces a run that fell back by a plain one, but keeps the path it took.
 */
#include "differential_decode.h"

#include <png.h>
#include <zlib.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "reader/fast_decode.h"

namespace differential {
namespace {

// Both runs refuse the same large images, which keeps a fuzzer's inputs
// quick; the limits are libpng's, so they act alike on both.
constexpr png_uint_32 kMaxSide = 4096;
constexpr png_alloc_size_t kMaxChunk = 8000000;

// Owns nothing it points to: Decode's locals must outlive the libpng calls. Jump may be used only
// while DecodeWith's frame is active.
struct Run {
  jmp_buf Jump;
  Decoded* Out;
  std::vector<unsigned char>* Row;
  const std::string* Png;
  size_t Position;
};

// libpng does not allow an error handler to return, so the text is stored first and the jump then
// ends the run.
void OnError(png_structp png, png_const_charp message) {
  Run* run = static_cast<Run*>(png_get_error_ptr(png));
  run->Out->Error = message ? message : "";
  longjmp(run->Jump, 1);
}

// As the reader does: libpng 1.6 only warns of a chunk over the cap and
// then allocates it whole (2 GiB for a 41-byte file), so it is an error.
bool TooLarge(const char* message) {
  static const char kEnd[] = "chunk data is too large";
  // The end is compared because libpng puts the chunk's name before the text. The length check
  // keeps the pointer from starting before the message.
  size_t n = strlen(message), m = sizeof kEnd - 1;
  return n >= m && strcmp(message + n - m, kEnd) == 0;
}

void OnWarning(png_structp png, png_const_charp message) {
  Run* run = static_cast<Run*>(png_get_error_ptr(png));
  // png_error does not return, so this message ends up in Error and not among the warnings.
  if (message && TooLarge(message)) png_error(png, message);
  run->Out->Warnings.emplace_back(message ? message : "");
}

// A read that finds some bytes, but too few, is padded with zeros; one that starts at the end is
// an error. With 3 bytes left and 8 asked for, 3 are copied and 5 zeroed, and the next read raises
// the error.
void FromMemory(png_structp png, png_bytep into, size_t length) {
  Run* run = static_cast<Run*>(png_get_io_ptr(png));
  size_t left = run->Png->size() - run->Position;
  if (left == 0 && length > 0) png_error(png, "Read Error");
  size_t n = left < length ? left : length;
  memcpy(into, run->Png->data() + run->Position, n);
  memset(into + n, 0, length - n);
  run->Position += n;
}

// The reader's transformations, to 8-bit RGBA.
void SetTransformations(png_structp png, png_infop info, Decoded* out) {
  png_read_info(png, info);
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &out->Width, &out->Height, &depth, &type, &interlace, nullptr, nullptr);
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_packswap(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand(png);
    png_set_gray_to_rgb(png);
  }
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_expand(png);
  // Adds an opaque alpha byte to pixels that have no alpha by now, so that rows come out at 4
  // bytes a pixel.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Brings info up to date with the transformations; the row size DecodeWith takes from it would
  // otherwise be that of the file's own format.
  png_read_update_info(png, info);
  out->HeaderRead = true;
}

// setjmp's frame holds only plain values; everything with a destructor
// lives in the caller's.
void DecodeWith(Run* run, png_structp png, png_infop info) {
  // Errors raised below return here with a nonzero value. The flags set until then tell how far
  // the run got.
  if (setjmp(run->Jump)) return;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunk);
  SetTransformations(png, info, run->Out);
  // Called again for its result: 7 passes for an interlaced image, else 1. Pixels gets one row per
  // call, so 8 interlaced rows give 56 rows, not a finished picture.
  const int passes = png_set_interlace_handling(png);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // In an interlaced pass libpng writes that pass's pixels alone. The other bytes keep what
  // earlier calls left and are compared too, so they must start out defined.
  run->Row->assign(rowBytes, 0);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < run->Out->Height; ++y) {
      png_read_row(png, run->Row->data(), nullptr);
      ++run->Out->RowCalls;
      run->Out->Pixels.insert(run->Out->Pixels.end(), run->Row->begin(), run->Row->end());
    }
  }
  run->Out->RowsRead = true;
  png_read_end(png, nullptr);
  run->Out->EndRead = true;
}

Decoded Decode(const std::string& png, FastDecode* fast) {
  Decoded out;
  std::vector<unsigned char> row;
  Run run{};
  run.Out = &out;
  run.Row = &row;
  run.Png = &png;
  png_structp state = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, OnError, OnWarning);
  png_infop info = state ? png_create_info_struct(state) : nullptr;
  if (!info) {
    out.Error = "no memory";
  } else {
    if (fast) {
      AttachFastDecode(fast, state);
    } else {
      png_set_read_fn(state, &run, FromMemory);
    }
    DecodeWith(&run, state, info);
  }
  // Reached after success, error and failed creation alike; libpng accepts null structs here.
  png_destroy_read_struct(&state, &info, nullptr);
  return out;
}

// The PNG in a file of its own, open for reading from its start. Not
// tmpfile(): Windows' C library names those in sequence, and test processes
// running side by side take each other's names.
FILE* TemporaryFile(const std::string& png, std::string* path) {
  // The counter sets apart the files of one process, the random number those of processes running
  // side by side.
  static std::atomic<uint64_t> count{0};
  static const uint64_t run = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  std::error_code error;
  std::filesystem::path dir = std::filesystem::temp_directory_path(error);
  if (error) return nullptr;
  *path = (dir / ("pngzux-differential-" + std::to_string(run) + "-" + std::to_string(count++) + ".png"))
              .string();
  FILE* stream = fopen(path->c_str(), "w+b");
  if (!stream) {
    // An empty path tells DecodeFast that there is no file to remove.
    path->clear();
    return nullptr;
  }
  // The write leaves the position at the end, and C asks for a reposition before a stream turns
  // from writing to reading.
  if (fwrite(png.data(), 1, png.size(), stream) != png.size() || fseek(stream, 0, SEEK_SET) != 0) {
    fclose(stream);
    std::remove(path->c_str());
    path->clear();
    return nullptr;
  }
  return stream;
}

}  // namespace

Decoded DecodePlain(const std::string& png) { return Decode(png, nullptr); }

Decoded DecodeFast(const std::string& png, const FastSettings& settings) {
  FastDecodeOptions options;
  options.Threads = settings.Threads;
  options.MinFastBytes = settings.MinFastBytes;
  FILE* stream = nullptr;
  FastDecode* fast = nullptr;
  std::string path;
  if (settings.From == Source::kStream) {
    stream = TemporaryFile(png, &path);
    if (stream) fast = NewFastDecode(stream, options);
  } else {
    fast = NewFastDecode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), options);
  }
  // Also reached when the temporary file could not be made.
  if (!fast) {
    if (stream) fclose(stream);
    if (!path.empty()) std::remove(path.c_str());
    Decoded failed;
    failed.Error = "no component";
    return failed;
  }
  Decoded out = Decode(png, fast);
  // Both answers must be taken before the object is deleted. The stream it was made on is closed
  // after it, and the file removed last, since Windows may refuse to remove an open one.
  out.FellBack = FastDecodeFellBack(fast);
  out.Path = static_cast<int>(FastDecodePathTaken(fast));
  DeleteFastDecode(fast);
  if (stream) fclose(stream);
  if (!path.empty()) std::remove(path.c_str());
  if (out.FellBack) {
    // The plain result overwrites all of out, so the path is saved across it and FellBack set
    // again.
    int taken = out.Path;
    out = DecodePlain(png);
    out.FellBack = true;
    out.Path = taken;
  }
  return out;
}

// Stages are compared before texts and pixels, so a run that stopped early is reported as that.
// FellBack and Path are left out: they tell how a run went, not what it gave.
std::string Difference(const Decoded& a, const Decoded& b) {
  if (a.HeaderRead != b.HeaderRead)
    return "header read: " + std::to_string(a.HeaderRead) + " / " + std::to_string(b.HeaderRead);
  if (a.RowsRead != b.RowsRead)
    return "rows read: " + std::to_string(a.RowsRead) + " / " + std::to_string(b.RowsRead);
  if (a.EndRead != b.EndRead)
    return "end read: " + std::to_string(a.EndRead) + " / " + std::to_string(b.EndRead);
  if (a.Error != b.Error) return "error: \"" + a.Error + "\" / \"" + b.Error + "\"";
  if (a.Warnings != b.Warnings) {
    std::string text = "warnings:";
    for (const std::string& w : a.Warnings) text += " \"" + w + "\"";
    text += " /";
    for (const std::string& w : b.Warnings) text += " \"" + w + "\"";
    return text;
  }
  if (a.Width != b.Width || a.Height != b.Height) return "size";
  if (a.RowCalls != b.RowCalls)
    return "rows: " + std::to_string(a.RowCalls) + " / " + std::to_string(b.RowCalls);
  if (a.Pixels != b.Pixels) return "pixels";
  return "";
}

// Walks the chunks after the 8-byte signature: 4 bytes of length, 4 of type, the data, 4 of CRC.
// For a 13-byte IHDR at 8, the CRC covers the 17 bytes from 12 and is stored at 29, and the next
// chunk starts at 33.
std::string WithCrcsFixed(const std::string& png) {
  std::string out = png;
  size_t at = 8;
  while (at + 12 <= out.size()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(out.data()) + at;
    uint64_t length = (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
    // The loop condition keeps this subtraction from wrapping. A chunk that claims more than is
    // left ends the walk, and it and what follows stay as they are.
    if (length > out.size() - at - 12) break;
    uLong crc = crc32(0, p + 4, static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) out[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return out;
}

}  // namespace differential
