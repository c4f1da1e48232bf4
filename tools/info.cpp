// pngzux info: what PNGReaderZUX reports about a PNG file, one "key: value"
// line each.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"

namespace {

// The four intents an sRGB chunk can name. The number comes straight out of the file, so any other
// value still gets a printable name.
const char* IntentName(RBInteger intent) {
  switch (intent) {
    case 0: return "perceptual";
    case 1: return "relative colorimetric";
    case 2: return "saturation";
    case 3: return "absolute colorimetric";
    default: return "unknown";
  }
}

// ApplyOptions replaces the reader's ColorType by the decoded one, so the
// file's own colour type comes from the header chunk, which opens every PNG.
long long FileColorType(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Byte 25 is the last one needed: 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4
  // each of width and height and 1 of bit depth come before it. An unreadable or shorter file
  // gives -1, which RunInfo prints as "unknown"; the error text is dropped.
  if (!ReadFileBytes(path, bytes, error) || bytes.size() < 26) return -1;
  // The chunk type follows the 8-byte signature and the 4-byte length, hence bytes 12 to 15.
  // Without this test byte 25 of a file of another format would pass for a colour type.
  if (std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") return -1;
  return bytes[25];
}

// The string's bytes, "" for nil; the reference is dropped.
std::string Take(Session& session, REALstring string) {
  // The result is built before held goes out of scope, so the bytes are read while the reference
  // still stands.
  Held<REALstring> held(session, string);
  return string ? session.host().Bytes(string) : "";
}

// Reads every row, so that the chunks after the image data are in too. A
// damaged image stops here with a warning; what was read before is shown.
void ReadAllRows(Session& session, REALobject reader) {
  standin::Host& host = session.host();
  const RBInteger rowBytes = session.Call<RBInteger>(reader, pngzux::reader::kRowBytes);
  // An interlaced image is read once per pass, each time over its full height: 100 rows in 7
  // passes take 700 calls of ReadRow. Stopping after Height calls would leave the later passes,
  // and the chunks behind them, unread.
  const RBInteger rows = host.GetInteger(reader, "Height") * host.GetInteger(reader, "Interlacing");
  if (rowBytes <= 0) return;
  // One block serves for every row. Its content is never looked at, since the rows are read only
  // to move the reader forward.
  Held<REALmemoryBlock> block(session, host.NewMemoryBlock(rowBytes));
  for (RBInteger y = 0; y < rows; ++y) {
    if (!session.Call<bool>(reader, pngzux::reader::kReadRow, block.get())) {
      // ReadRow itself only says false; the reason is in the reader's "Error" events, and events
      // of other kinds are passed over.
      for (const standin::EventRecord& e : host.Events(reader))
        if (e.event == "Error")
          Warn("the image data is damaged (" + e.message + "); chunks after it are not read");
      // These events have been reported as a warning, so they are cleared before PrintMetadata
      // calls Check on the same reader.
      host.ClearEvents(reader);
      return;
    }
  }
}

// Call this after ReadAllRows: PNG allows text, time and EXIF chunks behind the image data. A
// value the reader does not have is printed as "none" and does not end the command.
void PrintMetadata(Session& session, REALobject reader) {
  namespace r = pngzux::reader;
  RBInteger x = 0, y = 0, unit = 0;
  if (session.Call<bool>(reader, r::kReadResolution, &x, &y, &unit)) {
    // Unit 1 means pixels per metre, and an inch is 0.0254 m: 2835 per metre is 72.01 dpi. With
    // another unit the two numbers give only the shape of a pixel, so no dpi is worked out.
    if (unit == 1)
      std::printf("resolution: %ld x %ld per metre (%.2f x %.2f dpi)\n", static_cast<long>(x),
                  static_cast<long>(y), x * 0.0254, y * 0.0254);
    else
      std::printf("resolution: %ld x %ld, aspect ratio only\n", static_cast<long>(x), static_cast<long>(y));
  } else {
    std::printf("resolution: none\n");
  }
  const double gamma = session.Call<double>(reader, r::kFileGamma);
  if (gamma > 0)
    std::printf("file gamma: %.5f\n", gamma);
  else
    std::printf("file gamma: none\n");
  RBColor background = 0;
  if (session.Call<bool>(reader, r::kReadBackground, &background))
    std::printf("background: #%06X\n", static_cast<unsigned>(background));
  else
    std::printf("background: none\n");
  const std::string time = Take(session, session.Call<REALstring>(reader, r::kReadTime));
  std::printf("time: %s\n", time.empty() ? "none" : time.c_str());
  const std::string exif = Take(session, session.Call<REALstring>(reader, r::kReadExif));
  // EXIF data starts with a two-letter byte order mark. compare cuts its count to the string's
  // length, so a block of a single byte is reported as "unknown byte order" and does not throw.
  if (exif.empty())
    std::printf("EXIF: none\n");
  else
    std::printf("EXIF: %zu bytes (%s)\n", exif.size(),
                exif.compare(0, 2, "MM") == 0   ? "big-endian"
                : exif.compare(0, 2, "II") == 0 ? "little-endian"
                                                : "unknown byte order");
  const RBInteger count = session.Call<RBInteger>(reader, r::kTextCount);
  std::printf("text chunks: %ld\n", static_cast<long>(count));
  for (RBInteger i = 0; i < count; ++i) {
    const std::string key = Take(session, session.Call<REALstring>(reader, r::kTextKey, i));
    const std::string value = Take(session, session.Call<REALstring>(reader, r::kTextValue, i));
    const std::string language = Take(session, session.Call<REALstring>(reader, r::kTextLanguage, i));
    std::string shown;
    // A line feed inside a value is shown as a backslash and an n, which keeps the entry on a
    // single output line.
    for (char c : value) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    // The bracketed language is a temporary string that lives until the printf call is over, so
    // its c_str() may be passed here but not stored.
    std::printf("text: %s%s = %s\n", key.c_str(), language.empty() ? "" : (" [" + language + "]").c_str(),
                shown.c_str());
  }
  // False from a call above is printed as an absent value, not treated as a failure, so Check is
  // given true here in place of a result.
  session.Check(reader, true, "metadata");
}

// The animation and the HDR chunks, read with the header.
void PrintAnimationAndHdr(Session& session, REALobject reader) {
  namespace r = pngzux::reader;
  const RBInteger frames = session.Call<RBInteger>(reader, r::kFrameCount);
  // Only a single frame that is also the default image counts as a plain picture. One frame with a
  // separate default image takes the other branch, where the hidden image is mentioned.
  if (frames == 1 && session.Call<bool>(reader, r::kDefaultImageIsFrame)) {
    std::printf("frames: 1\n");
  } else {
    const RBInteger plays = session.Call<RBInteger>(reader, r::kPlayCount);
    // A play count of 0 stands for endless repetition. Three frames with a count of 2 print as
    // "frames: 3, played 2 times".
    std::printf("frames: %ld, %s%s\n", static_cast<long>(frames),
                plays == 0 ? "played forever" : ("played " + std::to_string(plays) + " times").c_str(),
                session.Call<bool>(reader, r::kDefaultImageIsFrame) ? "" : ", default image hidden");
  }
  RBInteger primaries = 0, transfer = 0, matrix = 0;
  bool fullRange = false;
  if (session.Call<bool>(reader, r::kReadCICP, &primaries, &transfer, &matrix, &fullRange))
    std::printf("cICP: primaries %ld, transfer %ld, matrix %ld, %s range\n", static_cast<long>(primaries),
                static_cast<long>(transfer), static_cast<long>(matrix), fullRange ? "full" : "narrow");
  else
    std::printf("cICP: none\n");
  // Four x, y pairs for red, green, blue and white, then the two luminances. The maximum comes
  // first, in m[8], so the printf names m[9] before m[8] to show the range from low to high.
  double m[10] = {};
  if (session.Call<bool>(reader, r::kReadMasteringDisplay, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6],
                         &m[7], &m[8], &m[9]))
    std::printf("mDCV: red %.5f %.5f, green %.5f %.5f, blue %.5f %.5f, white %.5f %.5f, %.4f to %.4f cd/m2\n",
                m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[9], m[8]);
  else
    std::printf("mDCV: none\n");
  double maxCLL = 0, maxFALL = 0;
  if (session.Call<bool>(reader, r::kReadContentLightLevel, &maxCLL, &maxFALL))
    std::printf("cLLI: MaxCLL %.4f cd/m2, MaxFALL %.4f cd/m2\n", maxCLL, maxFALL);
  else
    std::printf("cLLI: none\n");
  session.Check(reader, true, "the animation and the HDR chunks");
}

}  // namespace

// OpenFile and ApplyOptions have to come first, in this order, as everything below asks the reader
// about the opened file. The header's values are printed before any row is read, so they are shown
// even when the image data turns out damaged.
void RunInfo(CommandContext& context, const Args& args) {
  Arguments parsed(args, {}, 1);
  const std::string path = parsed.Positional(0);

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> reader(session, session.NewObject(pngzux::reader::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(path));

  bool ok = session.Call<bool>(reader, pngzux::reader::kOpenFile, file.get());
  session.Check(reader, ok, "OpenFile", "cannot open " + path);
  ok = session.Call<bool>(reader, pngzux::reader::kApplyOptions, 0.0, -1.0);
  session.Check(reader, ok, "ApplyOptions", path + " is not a PNG that libpng reads");

  RBInteger intent = 0;
  bool hasSrgb = session.Call<bool>(reader, pngzux::reader::kReadsRGBTag, &intent);
  session.Check(reader, true, "ReadsRGBTag");

  // Both start as null because the call may leave them unset; the printing below tests each
  // pointer before asking for its bytes.
  REALstring name = nullptr, profile = nullptr;
  RBInteger compression = 0;
  bool hasIcc = session.Call<bool>(reader, pngzux::reader::kReadICCProfile, &name, &compression, &profile);
  // The holders are made after the call, which fills name and profile through their addresses.
  // Before it there is nothing to hold.
  Held<REALstring> heldName(session, name), heldProfile(session, profile);
  session.Check(reader, true, "ReadICCProfile");

  // This reads the file by its path, apart from the reader, so the two colour type lines can
  // differ when decoding changes the type.
  const long long fileType = FileColorType(path);
  const RBInteger decodedType = host.GetInteger(reader, "ColorType");
  const RBInteger interlace = host.GetInteger(reader, "InterlaceType");
  std::printf("width: %ld\n", static_cast<long>(host.GetInteger(reader, "Width")));
  std::printf("height: %ld\n", static_cast<long>(host.GetInteger(reader, "Height")));
  std::printf("bit depth: %ld\n", static_cast<long>(host.GetInteger(reader, "BitDepth")));
  if (fileType >= 0)
    std::printf("colour type: %lld (%s)\n", fileType, ColorTypeName(fileType));
  else
    std::printf("colour type: unknown\n");
  std::printf("decoded colour type: %ld (%s)\n", static_cast<long>(decodedType), ColorTypeName(decodedType));
  std::printf("interlace method: %ld (%s)\n", static_cast<long>(interlace),
              interlace == 0   ? "none"
              : interlace == 1 ? "Adam7"
                               : "unknown");
  std::printf("passes: %ld\n", static_cast<long>(host.GetInteger(reader, "Interlacing")));
  if (hasSrgb)
    std::printf("sRGB intent: %ld (%s)\n", static_cast<long>(intent), IntentName(intent));
  else
    std::printf("sRGB intent: none\n");
  if (hasIcc)
    std::printf("ICC profile: \"%s\", %zu bytes\n", name ? host.Bytes(name).c_str() : "",
                profile ? host.Bytes(profile).size() : size_t(0));
  else
    std::printf("ICC profile: none\n");
  PrintAnimationAndHdr(session, reader);

  // Between the two printing functions on purpose: the animation and HDR values are known from the
  // header, while PrintMetadata needs the chunks that come after the rows.
  ReadAllRows(session, reader);
  PrintMetadata(session, reader);
}
