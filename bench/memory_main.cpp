// pngzux_memory: peak heap of the plugin's decoders, row reads, saver and
// CgBI conversion, against what they must hold. Every allocation of the
// process (the plugin, libpng, zlib, the stand-in host) goes through the
// counting malloc below, so a peak is the most heap in use at once during
// one call, above what was in use before it.
//
//   pngzux_memory [--size=2048]
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs.h"
#include "images.h"
#include "plugin.h"
#include "pngzux/declarations.h"
#include "reader/fast_decode.h"

// ---- The counting allocator: glibc's own beneath it.
extern "C" {
// These are the names glibc exports for its own allocator. The replacements below call them
// because calling malloc from within malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Both counters are constant-initialized, so allocations made before main, by static constructors
// for example, are already counted. Relaxed order is enough: only the totals matter, and no other
// data is published through them.
std::atomic<size_t> gInUse{0}, gPeak{0};

// Adds the block's usable size, which can exceed the size asked for. Uncount can ask the block for
// the same figure later, so no size has to be stored beside it. Null, from a failed allocation,
// counts as nothing.
void Count(void* p) {
  if (!p) return;
  // fetch_add returns the total before the addition, so the size is added once more to get the
  // total this thread produced.
  size_t now = gInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t peak = gPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`, so the loop ends either when this total is stored or when
  // another thread has recorded one at least as high. The peak therefore never moves down here.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Uncount(void* p) {
  if (p) gInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Count(p);
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  Count(p);
  return p;
}
void* realloc(void* old, size_t n) {
  // The old size has to be read first, because the old block may be gone once realloc returns.
  size_t before = old ? malloc_usable_size(old) : 0;
  void* p = __libc_realloc(old, n);
  // When realloc fails for a nonzero size the old block stays valid, so the counters must stay as
  // they are. For size 0 glibc frees the old block and returns null: its size is taken off and
  // Count ignores the null. Subtracting before adding means that growing 1 MiB to 2 MiB raises the
  // total by 1 MiB, not 2.
  if (p || n == 0) {
    gInUse.fetch_sub(before, std::memory_order_relaxed);
    Count(p);
  }
  return p;
}
void free(void* p) {
  // The size must be taken while the block is still allocated; after the free it can't be asked
  // for.
  Uncount(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  Count(p);
  return p;
}
// The aligned variants go through memalign above, which does the counting, so they must not call
// Count themselves.
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  // Failure is reported by the return value, and `out` is left untouched.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) { return memalign(4096, n); }
// Rounds the size up to whole 4096-byte pages: 5000 bytes become 8192.
void* pvalloc(size_t n) { return memalign(4096, (n + 4095) / 4096 * 4096); }
}

namespace {

// Heap in use above the start of the measure, at its peak and at the end.
struct Measure {
  size_t start;
  // Starting a measure resets the one shared peak to the present use, so measures can't be nested
  // or overlap: a second one would wipe the first one's peak.
  Measure() : start(gInUse.load()) { gPeak.store(start); }
  double PeakMiB() const { return double(gPeak.load() - start) / (1 << 20); }
  // The subtraction is unsigned, so the measured code must not end with less heap in use than at
  // the start.
  double HeldMiB() const { return double(gInUse.load() - start) / (1 << 20); }
};

double MiB(double bytes) { return bytes / (1 << 20); }

// Gives AttachFastDecode the argument order and untyped context that LibpngDecodeFrom calls back
// with; the context must be a FastDecode.
void AttachFast(png_struct_def* png, void* context) {
  AttachFastDecode(static_cast<FastDecode*>(context), png);
}

// libpng's own state while it decodes: a streaming decode into one row;
// with `threads`, fed by the fast decode path on that many threads (its
// component counted).
double LibpngStreamingPeak(const std::string& png, uint32_t width, unsigned threads = 0) {
  // Sized for a square image at 4 bytes a pixel, so `width` must also be the height.
  std::vector<uint8_t> image(size_t(width) * width * 4);
  bench::DecodedSize size;
  Measure m;
  // The image buffer exists before the measure; libpng's allocations are
  // what the measure sees.
  if (threads == 0) {
    bench::LibpngDecode(png, bench::Gamma::FileGamma, image.data(), &size);
  } else {
    FastDecodeOptions options;
    options.Threads = threads;
    // Created after the measure began, so that its own memory is part of the peak. Deleting it
    // before the peak is read changes nothing, since frees lower only the use in progress.
    FastDecode* fast = NewFastDecode(reinterpret_cast<const unsigned char*>(png.data()), png.size(), options);
    bench::LibpngDecodeFrom(png, bench::Gamma::FileGamma, AttachFast, fast, image.data(), &size);
    DeleteFastDecode(fast);
  }
  return m.PeakMiB();
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t size = 2048;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size=", 7) == 0) size = uint32_t(std::atoi(argv[i] + 7));
  }
  try {
    bench::Plugin plugin;
    standin::Host& host = plugin.host();
    bench::Photo photo = bench::MakePhoto(size, size);
    // Each row is rounded up to 16 bytes and followed by 16 more. At size 2048 a row takes 8192 +
    // 16 = 8208 bytes, and the picture 2048 x 8208 + 16 = 16,810,000 bytes, about 16.03 MiB.
    const double pictureBytes = double(size) * ((size * 4 + 15) / 16 * 16 + 16) + 16;  // the stand-in's rows
    const double rowBytes = double(size) * 4;

    printf("Peak heap while decoding %u x %u (MiB above what was in use before the call)\n\n", size, size);
    printf(
        "| image | PNGStringToPNGPictureZUX peak | the same, plain libpng (PNGZUX_DECODE=plain) | pictures "
        "it "
        "returns | peak beyond the pictures | libpng's own peak (streaming, image buffer not counted) | "
        "ReadRow(mem) peak | one row |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (bench::ImageKind kind : bench::kAllKinds) {
      std::string png = bench::EncodeKind(photo, kind);
      REALstring data = host.NewString(png, kEncodingNone);
      double peak, held;
      {
        Measure m;
        REALobject loaded = plugin.LoadPicture(data);
        peak = m.PeakMiB();
        // Read while the loaded picture is still alive, so this is the memory of the result
        // itself; peak minus held is then what decoding needed on top of it.
        held = m.HeldMiB();
        if (!loaded) throw std::runtime_error("PNGStringToPNGPictureZUX failed");
        host.Release(loaded);
      }
      double plainPeak;
      {
        // Set before the measure starts and removed after the peak is read, so heap used by setenv
        // stays out of the figure and the later reads run without the variable.
        setenv("PNGZUX_DECODE", "plain", 1);
        Measure m;
        REALobject loaded = plugin.LoadPicture(data);
        plainPeak = m.PeakMiB();
        unsetenv("PNGZUX_DECODE");
        if (!loaded) throw std::runtime_error("PNGStringToPNGPictureZUX failed");
        host.Release(loaded);
      }
      double libpngPeak = LibpngStreamingPeak(png, size);
      std::vector<REALmemoryBlock> blocks;
      // One block of 4 bytes a pixel for each image row, allocated before the measure so that the
      // row peak leaves out the destination.
      for (uint32_t y = 0; y < size; ++y) blocks.push_back(host.NewMemoryBlock(RBInteger(size) * 4));
      double rowsPeak;
      {
        Measure m;
        if (!plugin.ReadRows(data, blocks)) throw std::runtime_error("ReadRow failed");
        rowsPeak = m.PeakMiB();
      }
      for (REALmemoryBlock b : blocks) host.Release(b);
      host.Release(data);
      // An RGBA image comes back as a picture and a mask, the other kinds as one picture.
      int pictures = kind == bench::ImageKind::RGBA ? 2 : 1;
      printf("| %s | %.2f | %.2f | %.2f (%d x %.2f) | %.3f | %.3f | %.3f | %.3f |\n", bench::KindName(kind),
             peak, plainPeak, held, pictures, MiB(pictureBytes), peak - held, libpngPeak, rowsPeak,
             MiB(rowBytes));
    }

    printf(
        "\nPeak heap of libpng's decode fed by the fast decode path, %u x %u (MiB; the image buffer not "
        "counted)\n\n",
        size, size);
    printf("| image | libpng | fed by the fast decode path, 2 threads | 1 thread | difference |\n");
    printf("|---|---:|---:|---:|---:|\n");
    for (bench::ImageKind kind : bench::kAllKinds) {
      std::string png = bench::EncodeKind(photo, kind);
      double plain = LibpngStreamingPeak(png, size), two = LibpngStreamingPeak(png, size, 2),
             one = LibpngStreamingPeak(png, size, 1);
      // The difference takes the worse of the two thread counts against plain libpng.
      printf("| %s | %.3f | %.3f | %.3f | %+.3f |\n", bench::KindName(kind), plain, two, one,
             (two > one ? two : one) - plain);
    }

    printf("\nPeak heap while encoding %u x %u with PictureToPNGStringZUX (MiB)\n\n", size, size);
    printf(
        "| image | peak | rows (w x h x bytes a pixel) | the PNG | the host string of it "
        "|\n|---|---:|---:|---:|---:|\n");
    {
      // The sources exist before either measure, so the peaks hold only what saving allocates.
      REALpicture picture = plugin.NewPicture(size, size, photo.rgb.data());
      REALpicture mask = plugin.NewMask(size, size, photo.alpha.data());
      for (bool alpha : {false, true}) {
        Measure m;
        REALstring png = plugin.PictureToString(picture, alpha ? mask : nullptr, false);
        double peak = m.PeakMiB();
        if (!png) throw std::runtime_error("PictureToPNGStringZUX failed");
        double length = double(host.Bytes(png).size());
        host.Release(png);
        printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", alpha ? "rgba" : "rgb", peak,
               MiB(double(size) * size * (alpha ? 4 : 3)), MiB(length), MiB(length));
      }
      host.Release(picture);
      host.Release(mask);
    }

    printf("\nPeak heap of OpenSpecialData (CgBI to PNG) against the image size (MiB)\n\n");
    printf(
        "| image | CgBI data | converted PNG | peak | peak / converted PNG | held after (the reader's "
        "SourceData) |\n");
    printf("|---|---:|---:|---:|---:|---:|\n");
    // Doubles from 512 up to twice the chosen size: 512, 1024, 2048 and 4096 for the default 2048.
    for (uint32_t side = 512; side <= 2 * size; side *= 2) {
      // The photo of the chosen size already exists, so an empty one stands here for that side.
      bench::Photo p = side == size ? bench::Photo{} : bench::MakePhoto(side, side, side);
      std::string cgbi = bench::MakeCgBI(bench::EncodeKind(side == size ? photo : p, bench::ImageKind::RGBA));
      REALstring data = host.NewString(cgbi, kEncodingNone);
      // Plugin::OpenSpecialData would release its reader before returning; here the reader must
      // outlive the call so that its held memory and SourceData can be read.
      REALobject reader = host.NewObject("PNGReaderZUX");
      Measure m;
      bool ok = host.Call<bool>(reader, pngzux::reader::kOpenSpecialData, data);
      // Both figures are taken before SourceData is fetched, so that fetching it can't add to
      // them.
      double peak = m.PeakMiB(), held = m.HeldMiB();
      if (!ok) throw std::runtime_error("OpenSpecialData failed");
      double converted = double(host.Bytes(host.GetString(reader, "SourceData")).size());
      host.Release(reader);
      host.Release(data);
      printf("| %u x %u | %.2f | %.2f | %.2f | %.2f | %.2f |\n", side, side, MiB(double(cgbi.size())),
             MiB(converted), peak, peak / MiB(converted), held);
    }
    // Comes after the handles above are released, so that what the host still reports is a real
    // problem; any problem makes the exit code 1.
    std::vector<std::string> problems = plugin.Finish();
    for (const std::string& problem : problems) fprintf(stderr, "host problem: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "pngzux_memory: %s\n", e.what());
    return 1;
  }
}
