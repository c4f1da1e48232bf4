// pngzux info: what PNGReaderZUX reports about a PNG file, one "key: value"
// line each.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"

namespace {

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
  if (!ReadFileBytes(path, bytes, error) || bytes.size() < 26) return -1;
  if (std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") return -1;
  return bytes[25];
}

}  // namespace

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

  REALstring name = nullptr, profile = nullptr;
  RBInteger compression = 0;
  bool hasIcc = session.Call<bool>(reader, pngzux::reader::kReadICCProfile, &name, &compression, &profile);
  Held<REALstring> heldName(session, name), heldProfile(session, profile);
  session.Check(reader, true, "ReadICCProfile");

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
              interlace == 0 ? "none" : interlace == 1 ? "Adam7" : "unknown");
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
}
