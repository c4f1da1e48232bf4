// pngzux uncgbi: PNG data in the CgBI variant, converted and opened by
// PNGReaderZUX.OpenSpecialData, decoded, and saved as a standard PNG.
#include <cstring>
#include <vector>

#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"

namespace {

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether a CgBI chunk stands among the chunks, as far as they lie whole
// inside the data.
bool HasCgbiChunk(const std::vector<uint8_t>& bytes) {
  // Starts past the 8-byte signature. The caller has already checked that those bytes exist; with
  // fewer, the unsigned subtraction in the loop test would wrap.
  size_t pos = 8;
  while (bytes.size() - pos >= 12) {
    uint32_t length = BigEndian(&bytes[pos]);
    if (std::memcmp(&bytes[pos + 4], "CgBI", 4) == 0) return true;
    // The 12 bytes are the length, type and CRC fields, 4 each. With 20 bytes left, a length of 8
    // still fits and 9 ends the search. Subtracting from the size avoids a sum that a huge length
    // could overflow.
    if (std::memcmp(&bytes[pos + 4], "IEND", 4) == 0 || length > bytes.size() - pos - 12) return false;
    pos += 12 + static_cast<size_t>(length);
  }
  return false;
}

}  // namespace

// The output path and the input's signature and chunks are checked before the session is opened,
// so an unsuitable file fails early.
void RunUncgbi(CommandContext& context, const Args& args) {
  Arguments parsed(args, {}, 2);
  const std::string in = parsed.Positional(0), out = parsed.Positional(1);
  RequireRegularOutput(out);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(in, bytes, error)) throw Failure(error);
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw Failure(in + " is not PNG data (no PNG signature)");
  if (!HasCgbiChunk(bytes)) throw Failure(in + " is not CgBI data (it has no CgBI chunk)");

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> reader(session, session.NewObject(pngzux::reader::kClass));
  // Built from a pair of iterators, not as a C string, so zero bytes within the PNG data are kept.
  Held<REALstring> data(session, host.NewString(std::string(bytes.begin(), bytes.end()), kEncodingNone));

  // The reader is driven in a fixed order: open, apply options, read the picture. Check throws
  // when a step fails, so the next one runs only after a success.
  bool ok = session.Call<bool>(reader, pngzux::reader::kOpenSpecialData, data.get());
  session.Check(reader, ok, "OpenSpecialData", in + " could not be converted from CgBI");
  ok = session.Call<bool>(reader, pngzux::reader::kApplyOptions, -1.0, -1.0);
  session.Check(reader, ok, "ApplyOptions", "the converted data is not a PNG that libpng reads");
  ok = session.Call<bool>(reader, pngzux::reader::kReadPicture);
  session.Check(reader, ok, "ReadPicture", "the converted data could not be decoded");

  REALpicture picture = host.GetObject(reader, "Pict");
  REALpicture mask = host.GetObject(reader, "Mask");
  Held<REALfolderItem> file(session, host.NewFolderItem(out));
  // A null mask selects the handle whose argument list has no mask.
  if (mask)
    ok = session.CallExtension<bool>(file, pngzux::folderitem::kSaveAsPNG4, picture, mask, -1.0f);
  else
    ok = session.CallExtension<bool>(file, pngzux::folderitem::kSaveAsPNG3, picture, -1.0f);
  // With a null object Check has no events to read; host exceptions and ok decide.
  session.Check(nullptr, ok, "SaveAsPNGZUX", "could not write " + out);
}
