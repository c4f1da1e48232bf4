// pngzux decode: a PNG through PNGReaderZUX into a PAM RGB_ALPHA image, from
// the decoded picture and its mask, or with --rows from row reads.
#include <cstring>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"
#include "timings.h"

// Writes the picture and its mask to out a row at a time: the colours, then
// the mask's alpha over the fourth bytes.
void WritePicturePam(Session& session, REALobject reader, RBInteger width, RBInteger height,
                     const std::string& out, const std::string& what) {
  standin::Host& host = session.host();
  REALpicture picture = host.GetObject(reader, "Pict");
  REALpicture mask = host.GetObject(reader, "Mask");
  if (!picture) throw Failure(what + ": no picture");
  // The sizes must match before any row is copied, since the header and the row callback below
  // both work from width and height.
  if (host.Width(picture) != width || host.Height(picture) != height)
    throw Failure(what + ": the picture is not " + std::to_string(width) + " x " + std::to_string(height));
  // The mask may be absent: the alpha then stays as the picture's own row read leaves it.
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
  bool written = WritePamRows(
      out, header,
      [&](int y, uint8_t* row) {
        pictureRows.Read(y, row, 4);
        if (mask) maskRows.ReadMask(y, row, 4);
      },
      error);
  if (!written) throw Failure(error);
}

namespace {

// bytesPerPixel 8 for rows kept at 16 bits.
void WriteRows(Session& session, REALobject reader, RBInteger width, RBInteger height,
               RBInteger bytesPerPixel, const std::string& out) {
  // Reads the whole image into one memory block per row, pass by pass, and writes the PAM after
  // the last pass. Rows cannot be written as they arrive, because an interlaced image has its rows
  // complete only at the end.
  standin::Host& host = session.host();
  const RBInteger rowBytes = session.Call<RBInteger>(reader, pngzux::reader::kRowBytes);
  session.Check(reader, rowBytes > 0, "RowBytes", "no rows");
  // Ten pixels must give 40 bytes at 8 bits or 80 at 16. The copy into the PAM row below takes
  // rowBytes bytes, so this equality is what keeps it within a row of four samples per pixel.
  if (rowBytes != width * bytesPerPixel)
    throw Failure("RowBytes: " + std::to_string(rowBytes) + " is not " + std::to_string(bytesPerPixel) +
                  " bytes per pixel");
  // One pass for an image without interlacing, seven for Adam7.
  const RBInteger passes = host.GetInteger(reader, "Interlacing");
  if (passes < 1 || passes > 7) throw Failure("Interlacing: " + std::to_string(passes) + " passes");

  // Every pass writes its pixels into the same block per image row.
  std::vector<Held<REALmemoryBlock>> rows;
  // Room for all rows at once, so the vector does not move its holders while it is filled.
  rows.reserve(height);
  for (RBInteger y = 0; y < height; ++y) {
    rows.emplace_back(session, host.NewMemoryBlock(rowBytes));
    if (!rows.back().get()) throw Failure("the host could not make a memory block");
  }
  for (RBInteger pass = 0; pass < passes; ++pass) {
    // Each pass goes over the full height, also where it has no pixels for a row: 100 rows in
    // seven passes make 700 ReadRow calls.
    for (RBInteger y = 0; y < height; ++y) {
      bool ok = session.Call<bool>(reader, pngzux::reader::kReadRow, rows[y].get());
      session.Check(reader, ok, "ReadRow");
    }
  }
  PamImage header;
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.depth = 4;
  // A maxval above 255 makes PAM samples two bytes wide, which matches the 8 bytes per pixel
  // checked above. The bytes are copied as the reader delivered them, without reordering.
  header.maxval = bytesPerPixel == 8 ? 65535 : 255;
  header.tupleType = "RGB_ALPHA";
  std::string error;
  bool written = WritePamRows(
      out, header,
      [&](int y, uint8_t* row) { std::memcpy(row, host.BlockBytes(rows[y]), static_cast<size_t>(rowBytes)); },
      error);
  if (!written) throw Failure(error);
}

// The parsed command line. It is filled once and then just read, so the threads of a batch share a
// single copy.
struct DecodeOptions {
  double gamma, screenGamma;
  bool keep16, rows, allowDamaged, swapRB;
  long long maxWidth, maxHeight, maxChunk;
};

DecodeOptions ParseDecodeOptions(const Arguments& parsed) {
  DecodeOptions o;
  o.gamma = parsed.Number("--gamma", 0.0);
  o.screenGamma = parsed.Number("--screen-gamma", -1.0);
  // 16-bit samples come through the row reads only: pictures are 8-bit.
  o.keep16 = parsed.Has("--16");
  // --16 brings the row reads with it, so the tests below need to look at rows alone.
  o.rows = parsed.Has("--rows") || o.keep16;
  // The fallback -1 lies outside the range a user can type, so it marks a limit that was not
  // given. For --max-chunk 0 is a legal value and is passed on.
  o.maxWidth = parsed.Integer("--max-width", 1, 0x7FFFFFFF, -1);
  o.maxHeight = parsed.Integer("--max-height", 1, 0x7FFFFFFF, -1);
  o.maxChunk = parsed.Integer("--max-chunk", 0, 0x7FFFFFFF, -1);
  o.allowDamaged = parsed.Has("--allow-damaged");
  o.swapRB = parsed.Has("--swap-rb");
  // The row reads always deliver red, green, blue; SwapRB is for pictures.
  const std::string rowOption = o.keep16 ? "--16" : "--rows";
  if (o.rows && o.swapRB) throw UsageError("--swap-rb cannot be combined with " + rowOption);
  if (o.rows && o.allowDamaged) throw UsageError("--allow-damaged cannot be combined with " + rowOption);
  return o;
}

// One file, as the single-file command and each file of a batch decode it.
void DecodeFile(Session& session, const DecodeOptions& o, const std::string& in, const std::string& out) {
  // The output path is tested before the input is opened, so an unsuitable one costs no decoding.
  RequireRegularOutput(out);
  standin::Host& host = session.host();
  Held<REALobject> reader(session, session.NewObject(pngzux::reader::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(in));
  // The flags and limits are set before OpenFile, so they are in place when the reader first meets
  // the file.
  host.SetBoolean(reader, "SwapRB", o.swapRB);
  host.SetBoolean(reader, "AllowDamaged", o.allowDamaged);
  host.Set(reader, pngzux::reader::kKeep16Bit, o.keep16);
  // A limit that was not given is not set at all, which leaves the reader's own value in force.
  if (o.maxWidth >= 0) host.Set(reader, pngzux::reader::kMaxWidth, static_cast<RBInteger>(o.maxWidth));
  if (o.maxHeight >= 0) host.Set(reader, pngzux::reader::kMaxHeight, static_cast<RBInteger>(o.maxHeight));
  if (o.maxChunk >= 0) host.Set(reader, pngzux::reader::kMaxChunkBytes, static_cast<RBInteger>(o.maxChunk));

  bool ok = session.Call<bool>(reader, pngzux::reader::kOpenFile, file.get());
  session.Check(reader, ok, "OpenFile", "cannot open " + in);
  ok = session.Call<bool>(reader, pngzux::reader::kApplyOptions, o.gamma, o.screenGamma);
  session.Check(reader, ok, "ApplyOptions", in + " is not a PNG that libpng reads");
  // Width and height are asked for after ApplyOptions has succeeded; until then the file has not
  // been shown to be a readable PNG.
  const RBInteger width = host.GetInteger(reader, "Width");
  const RBInteger height = host.GetInteger(reader, "Height");
  // The sides are tested first, so the product is formed from bounded numbers, and the cast makes
  // it 64-bit: 20000 x 20000 at 8 bytes is 3,200,000,000, more than 32 bits signed can hold. This
  // stands before ReadPicture and the row blocks, which need memory in proportion.
  if (width < 1 || height < 1 || width > kPamMaxSide || height > kPamMaxSide ||
      static_cast<long long>(width) * height * (o.keep16 ? 8 : 4) > kPamMaxBytes)
    throw Failure(in + ": " + std::to_string(width) + " x " + std::to_string(height) +
                  " is too large for the tool");

  if (!o.rows) {
    ok = session.Call<bool>(reader, pngzux::reader::kReadPicture);
    session.Check(reader, ok, "ReadPicture", in + " could not be decoded into a picture", o.allowDamaged);
    timings::Mark("plugin: opening, ReadPicture");
    WritePicturePam(session, reader, width, height, out, "ReadPicture");
    timings::Mark("tool: the pictures into the PAM");
    return;
  }
  WriteRows(session, reader, width, height, o.keep16 ? 8 : 4, out);
}

}  // namespace

void RunDecode(CommandContext& context, const Args& args) {
  // The number of positional arguments depends on the mode, so it is checked later: RunBatch wants
  // some inputs, the single-file form exactly an input and an output.
  Arguments parsed(args,
                   {{"--gamma", 1},
                    {"--screen-gamma", 1},
                    {"--allow-damaged", 0},
                    {"--swap-rb", 0},
                    {"--rows", 0},
                    {"--16", 0},
                    {"--max-width", 1},
                    {"--max-height", 1},
                    {"--max-chunk", 1},
                    kJobsOption,
                    kOutDirOption},
                   Arguments::kCountedLater);
  // Parsed ahead of the choice of mode, so a wrong option is reported before the host is opened in
  // either.
  const DecodeOptions options = ParseDecodeOptions(parsed);
  if (IsBatch(parsed)) {
    // The lambda may hold options by reference, since RunBatch joins its threads before it
    // returns.
    RunBatch(context, parsed, "decode", ".pam",
             [&](Session& session, const std::string& in, const std::string& out) {
               DecodeFile(session, options, in, out);
             });
    return;
  }
  parsed.ExpectPositionals(2);
  DecodeFile(context.Open(), options, parsed.Positional(0), parsed.Positional(1));
}
