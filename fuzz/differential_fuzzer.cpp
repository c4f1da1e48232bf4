// The fast decode path against plain libpng: each input, as it is and with
// every chunk's CRC made right (so that damage reaches the image data),
// decodes to the same rows, error and warnings through both, from memory
// on the calling thread and from a stream on a second thread; and through
// the plugin, a PNGReaderZUX with Threads 2 gives the same result, picture,
// mask, events and Progress as with plain libpng (PNGZUX_DECODE=plain).
// Any difference aborts with what differs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "differential_decode.h"
#include "harness.h"
#include "pngzux/declarations.h"

namespace {

// Everything a program sees of ReadPicture, as text.
std::string ThroughThePlugin(const std::string& png, bool plain) {
  namespace r = pngzux::reader;
  standin::Host& host = fuzz::Host();
  if (plain) {
    setenv("PNGZUX_DECODE", "plain", 1);
  } else {
    unsetenv("PNGZUX_DECODE");
  }
  REALobject reader = host.NewObject(r::kClass, true, true);
  if (!reader) fuzz::Fail("no PNGReaderZUX");
  host.OnProgress(reader, [](RBInteger, RBInteger) { return false; });
  host.SetInteger(reader, "Threads", 2);
  REALstring data = host.NewString(png, kEncodingNone);
  std::string seen;
  const bool opened = host.Call<bool>(reader, r::kOpenData, data);
  const bool applied = opened && host.Call<bool>(reader, r::kApplyOptions, 0.0, -1.0);
  const bool read = applied && host.Call<bool>(reader, r::kReadPicture);
  seen += std::to_string(opened) + std::to_string(applied) + std::to_string(read);
  for (const char* name : {"Width", "Height", "ColorType", "Interlacing"})
    seen += " " + std::to_string(host.GetInteger(reader, name));
  for (const char* name : {"Pict", "Mask"}) {
    REALpicture picture = host.GetObject(reader, name);
    if (!picture) continue;
    const int width = host.Width(picture), height = host.Height(picture);
    seen += std::string(" ") + name + " " + std::to_string(width) + "x" + std::to_string(height) + ":";
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
      host.ReadRow(picture, y, row.data(), 4);
      seen.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
  }
  for (const standin::EventRecord& e : host.Events(reader)) seen += "\n" + e.event + ": " + e.message;
  for (const standin::ProgressRecord& p : host.ProgressEvents(reader))
    seen += "\nProgress " + std::to_string(p.done) + "/" + std::to_string(p.total);
  host.Release(reader);
  host.Release(data);
  unsetenv("PNGZUX_DECODE");
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace differential;
  const std::string png(reinterpret_cast<const char*>(data), size);
  const FastSettings ways[] = {{Source::kMemory, 1, 0}, {Source::kStream, 2, 0}};
  for (const std::string& input : {png, WithCrcsFixed(png)}) {
    const Decoded plain = DecodePlain(input);
    for (const FastSettings& way : ways) {
      const std::string difference = Difference(plain, DecodeFast(input, way));
      if (!difference.empty()) {
        std::fprintf(stderr, "differential: %s, threads %u: %s\n",
                     way.From == Source::kMemory ? "memory" : "stream", way.Threads, difference.c_str());
        std::abort();
      }
    }
    const std::string plainRead = ThroughThePlugin(input, true), fastRead = ThroughThePlugin(input, false);
    if (plainRead != fastRead) {
      std::fprintf(stderr, "differential: PNGReaderZUX with Threads 2 differs from plain libpng\n");
      std::fprintf(stderr, "plain: %.400s\nfast: %.400s\n", plainRead.c_str(), fastRead.c_str());
      std::abort();
    }
  }
  fuzz::Check(data, size);
  return 0;
}
