// pngzux decode: a PNG through PNGReaderZUX into a PAM RGB_ALPHA image, from
// the decoded picture and its mask, or with --rows from row reads.
#include <cstring>
#include <vector>

#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"
#include "timings.h"

namespace {

// bytesPerPixel 8 for rows kept at 16 bits.
void WriteRows(Session& session, REALobject reader, RBInteger width, RBInteger height,
               RBInteger bytesPerPixel, const std::string& out) {
  standin::Host& host = session.host();
  const RBInteger rowBytes = session.Call<RBInteger>(reader, pngzux::reader::kRowBytes);
  session.Check(reader, rowBytes > 0, "RowBytes", "no rows");
  if (rowBytes != width * bytesPerPixel)
    throw Failure("RowBytes: " + std::to_string(rowBytes) + " is not " + std::to_string(bytesPerPixel) +
                  " bytes per pixel");
  const RBInteger passes = host.GetInteger(reader, "Interlacing");
  if (passes < 1 || passes > 7) throw Failure("Interlacing: " + std::to_string(passes) + " passes");

  // Every pass writes its pixels into the same block per image row.
  std::vector<Held<REALmemoryBlock>> rows;
  rows.reserve(height);
  for (RBInteger y = 0; y < height; ++y) {
    rows.emplace_back(session, host.NewMemoryBlock(rowBytes));
    if (!rows.back().get()) throw Failure("the host could not make a memory block");
  }
  for (RBInteger pass = 0; pass < passes; ++pass) {
    for (RBInteger y = 0; y < height; ++y) {
      bool ok = session.Call<bool>(reader, pngzux::reader::kReadRow, rows[y].get());
      session.Check(reader, ok, "ReadRow");
    }
  }
  PamImage header;
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.depth = 4;
  header.maxval = bytesPerPixel == 8 ? 65535 : 255;
  header.tupleType = "RGB_ALPHA";
  std::string error;
  bool written = WritePamRows(out, header, [&](int y, uint8_t* row) {
    std::memcpy(row, host.BlockBytes(rows[y]), static_cast<size_t>(rowBytes));
  }, error);
  if (!written) throw Failure(error);
}

}  // namespace

// Writes the picture and its mask to out a row at a time: the colours, then
// the mask's alpha over the fourth bytes.
void WritePicturePam(Session& session, REALobject reader, RBInteger width, RBInteger height,
                    const std::string& out, const std::string& what) {
  standin::Host& host = session.host();
  REALpicture picture = host.GetObject(reader, "Pict");
  REALpicture mask = host.GetObject(reader, "Mask");
  if (!picture) throw Failure(what + ": no picture");
  if (host.Width(picture) != width || host.Height(picture) != height)
    throw Failure(what + ": the picture is not " + std::to_string(width) + " x " + std::to_string(height));
  if (mask && (host.Width(mask) != width || host.Height(mask) != height))
    throw Failure(what + ": the mask is not the picture's size");
  PamImage header;
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.depth = 4;
  header.tupleType = "RGB_ALPHA";
  const standin::PictureRows pictureRows = host.Rows(picture);
  const standin::PictureRows maskRows = host.Rows(mask ? mask : picture);  // used with a mask only
  std::string error;
  bool written = WritePamRows(out, header, [&](int y, uint8_t* row) {
    pictureRows.Read(y, row, 4);
    if (mask) maskRows.ReadMask(y, row, 4);
  }, error);
  if (!written) throw Failure(error);
}

void RunDecode(CommandContext& context, const Args& args) {
  Arguments parsed(args,
                   {{"--gamma", 1}, {"--screen-gamma", 1}, {"--allow-damaged", 0}, {"--swap-rb", 0}, {"--rows", 0},
                    {"--16", 0}, {"--max-width", 1}, {"--max-height", 1}, {"--max-chunk", 1}},
                   2);
  const std::string in = parsed.Positional(0), out = parsed.Positional(1);
  const double gamma = parsed.Number("--gamma", 0.0);
  const double screenGamma = parsed.Number("--screen-gamma", -1.0);
  // 16-bit samples come through the row reads only: pictures are 8-bit.
  const bool keep16 = parsed.Has("--16");
  const bool rows = parsed.Has("--rows") || keep16;
  const long long maxWidth = parsed.Integer("--max-width", 1, 0x7FFFFFFF, -1);
  const long long maxHeight = parsed.Integer("--max-height", 1, 0x7FFFFFFF, -1);
  const long long maxChunk = parsed.Integer("--max-chunk", 0, 0x7FFFFFFF, -1);
  const bool allowDamaged = parsed.Has("--allow-damaged");
  // The row reads always deliver red, green, blue; SwapRB is for pictures.
  const std::string rowOption = keep16 ? "--16" : "--rows";
  if (rows && parsed.Has("--swap-rb")) throw UsageError("--swap-rb cannot be combined with " + rowOption);
  if (rows && allowDamaged) throw UsageError("--allow-damaged cannot be combined with " + rowOption);

  RequireRegularOutput(out);

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> reader(session, session.NewObject(pngzux::reader::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(in));
  host.SetBoolean(reader, "SwapRB", parsed.Has("--swap-rb"));
  host.SetBoolean(reader, "AllowDamaged", allowDamaged);
  host.Set(reader, pngzux::reader::kKeep16Bit, keep16);
  if (maxWidth >= 0) host.Set(reader, pngzux::reader::kMaxWidth, static_cast<RBInteger>(maxWidth));
  if (maxHeight >= 0) host.Set(reader, pngzux::reader::kMaxHeight, static_cast<RBInteger>(maxHeight));
  if (maxChunk >= 0) host.Set(reader, pngzux::reader::kMaxChunkBytes, static_cast<RBInteger>(maxChunk));

  bool ok = session.Call<bool>(reader, pngzux::reader::kOpenFile, file.get());
  session.Check(reader, ok, "OpenFile", "cannot open " + in);
  ok = session.Call<bool>(reader, pngzux::reader::kApplyOptions, gamma, screenGamma);
  session.Check(reader, ok, "ApplyOptions", in + " is not a PNG that libpng reads");
  const RBInteger width = host.GetInteger(reader, "Width");
  const RBInteger height = host.GetInteger(reader, "Height");
  if (width < 1 || height < 1 || width > kPamMaxSide || height > kPamMaxSide ||
      static_cast<long long>(width) * height * (keep16 ? 8 : 4) > kPamMaxBytes)
    throw Failure(in + ": " + std::to_string(width) + " x " + std::to_string(height) +
                  " is too large for the tool");

  if (!rows) {
    ok = session.Call<bool>(reader, pngzux::reader::kReadPicture);
    session.Check(reader, ok, "ReadPicture", in + " could not be decoded into a picture", allowDamaged);
    timings::Mark("plugin: opening, ReadPicture");
    WritePicturePam(session, reader, width, height, out, "ReadPicture");
    timings::Mark("tool: the pictures into the PAM");
    return;
  }
  WriteRows(session, reader, width, height, keep16 ? 8 : 4, out);
}
