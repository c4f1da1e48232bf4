// pngzux encode: a PAM image into a host picture (and a mask picture for
// its alpha), written through PNGWriterZUX, or with --palette through the
// one-call 8-bit FolderItem methods.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bands.h"
#include "batch.h"
#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"
#include "timings.h"

namespace {

// The mask is held even when null, so callers can pass mask.get() straight on to the plugin.
struct Pictures {
  Held<REALpicture> picture;
  Held<REALpicture> mask;  // null without alpha
};

// Rows y to y + count - 1 for one of the threads filling the pictures.
using Bands = std::function<const uint8_t*(unsigned thread, int y, int count)>;

// About 256 KiB of rows, at least one.
int BandRows(const PamImage& image) {
  // With rows of 4000 bytes this gives 65. A row longer than 256 KiB divides to 0, which the
  // maximum raises to 1 so that the filling still advances.
  return static_cast<int>(std::max<size_t>(1, (size_t(256) << 10) / image.RowBytes()));
}

// The bytes of the pictures to be filled, which the threads' writes fault in.
size_t PictureBytes(const PamImage& image) {
  // Counts four bytes a pixel whatever the depth of the PAM, and the same again for a mask: 1000
  // by 1000 with alpha is 8,000,000. Starting from size_t keeps the product out of int arithmetic.
  return size_t(image.width) * image.height * 4 * (image.HasAlpha() ? 2 : 1);
}

// Whole rows, on several threads: the colours into the picture, the alpha
// into the mask. Every row is written, so the pictures need no white fill.
Pictures MakePictures(Session& session, const PamImage& image, unsigned threads, const Bands& band) {
  // The core that both overloads below end in. The band callback supplies the source rows, so this
  // code need not know whether they come from memory or from a file.
  standin::Host& host = session.host();
  REALpicture picture = host.NewPictureToFill(image.width, image.height);
  REALpicture mask = image.HasAlpha() ? host.NewPictureToFill(image.width, image.height) : nullptr;
  // Both go into holders before the null check, so that if only the mask could not be made, the
  // picture already has an owner when the exception leaves.
  Pictures pictures{Held<REALpicture>(session, picture), Held<REALpicture>(session, mask)};
  if (!picture || (image.HasAlpha() && !mask)) throw Failure("the host could not make the pictures");
  timings::Mark("host: making the pictures");
  const standin::PictureRows pictureRows = host.Rows(picture);
  // Without a mask this refers to the picture only to have something valid to ask for; the test in
  // the loop keeps it from being written through.
  const standin::PictureRows maskRows = host.Rows(mask ? mask : picture);  // used with a mask only
  const size_t rowBytes = image.RowBytes();
  InBands(image.height, BandRows(image), threads, [&](unsigned thread, int y, int count) {
    // The callback returns the first of count consecutive rows, rowBytes apart, which must stay
    // readable until the loop below is through with them. The colour and alpha writers both read
    // the same interleaved row and are told its depth.
    const uint8_t* rows = band(thread, y, count);
    for (int i = 0; i < count; ++i, rows += rowBytes) {
      pictureRows.Write(y + i, rows, image.depth);
      if (mask) maskRows.WriteMask(y + i, rows, image.depth);
    }
  });
  return pictures;
}

Pictures MakePictures(Session& session, const PamImage& image) {
  // The image is one contiguous block, so a band is just a pointer into it and neither the thread
  // nor the count matters. The pixels must not change or go away until the call returns.
  return MakePictures(session, image, BandThreads(PictureBytes(image)),
                      [&](unsigned, int y, int) { return image.pixels.data() + image.RowBytes() * y; });
}

// Straight from the file: the image is never in memory but as the pictures.
// Each thread reads its own rows through a handle of its own; a pipe is read
// in order on one.
Pictures MakePictures(Session& session, PamReader& reader) {
  const PamImage& image = reader.header();
  const unsigned threads = reader.CanReadAt() ? BandThreads(PictureBytes(image)) : 1;
  // An image shorter than a band needs only its own height: 10 rows where a band could hold 65 get
  // a 10-row buffer.
  const size_t bandBytes = image.RowBytes() * static_cast<size_t>(std::min(BandRows(image), image.height));
  std::vector<std::vector<uint8_t>> bands(threads);
  using File = std::unique_ptr<FILE, int (*)(FILE*)>;
  std::vector<File> files;
  // One handle per thread, because threads sharing a file position would disturb each other's
  // reads. Opening them here makes a failure surface before any picture is created. For a pipe the
  // list stays empty, which the callback uses to choose ReadRows.
  for (unsigned thread = 0; thread < threads && reader.CanReadAt(); ++thread) {
    std::string error;
    files.emplace_back(reader.OpenAgain(error), std::fclose);
    if (!files.back()) throw Failure(error);
  }
  return MakePictures(session, image, threads, [&](unsigned thread, int y, int count) {
    std::vector<uint8_t>& band = bands[thread];
    // Only a thread's first band allocates; later calls ask for the same size and reuse the
    // buffer. The pointer returned is therefore good only until the same thread asks for its next
    // band.
    band.resize(bandBytes);
    std::string error;
    const bool read = files.empty() ? reader.ReadRows(count, band.data(), error)
                                    : reader.ReadRowsAt(files[thread].get(), y, count, band.data(), error);
    if (!read) throw Failure(error);
    return band.data();
  });
}

// Accepts a name or its number, so "relative" and "1" both give 1. Text that is not one of the
// names goes to ParseInteger with the range 0 to 3. RunEncode also calls this early, just to have
// bad values rejected.
RBInteger SrgbIntent(const std::string& text) {
  static const std::map<std::string, RBInteger> names = {
      {"perceptual", 0}, {"relative", 1}, {"saturation", 2}, {"absolute", 3}};
  auto it = names.find(text);
  if (it != names.end()) return it->second;
  return static_cast<RBInteger>(ParseInteger(text, "--srgb", 0, 3));
}

// Loads the pictures into a writer object, sets the header and the requested metadata, then writes
// the info and the rows. The profile and Exif files are read first, so an unreadable one stops the
// run before the output is opened.
void WriteWithWriter(Session& session, const Arguments& parsed, PamReader& reader, const std::string& out) {
  const PamImage& image = reader.header();
  standin::Host& host = session.host();
  const bool interlace = parsed.Has("--interlace");
  const RBInteger filter = static_cast<RBInteger>(parsed.Integer("--filter", -1, 255, -1));
  const RBInteger level = static_cast<RBInteger>(parsed.Integer("--level", -1, 9, -1));
  // A grey PAM takes the grey path by itself; the option forces a colour image onto it as well.
  const bool gray = parsed.Has("--gray") || image.IsGray();

  std::vector<uint8_t> profile;
  if (parsed.Has("--icc")) {
    std::string error;
    if (!ReadFileBytes(parsed.Values("--icc")[1], profile, error)) throw Failure(error);
  }
  std::vector<uint8_t> exif;
  if (parsed.Has("--exif")) {
    std::string error;
    if (!ReadFileBytes(parsed.Value("--exif"), exif, error)) throw Failure(error);
  }

  timings::Mark("tool: arguments");
  Pictures pictures = MakePictures(session, reader);
  timings::Mark("tool: the PAM into the pictures");
  Held<REALobject> writer(session, session.NewObject(pngzux::writer::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(out));
  // Set before the first method call on the writer, so that it is in place for all of them.
  // Without the option the property is left as the new object has it.
  if (parsed.Has("--threads"))
    host.Set(writer, pngzux::writer::kThreads,
             static_cast<RBInteger>(parsed.Integer("--threads", 0, pngzux::writer::kMaxThreads, 0)));

  bool ok = session.Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file.get());
  session.Check(writer, ok, "OpenWriteDestination", "cannot open " + out + " for writing");
  // Both methods take the same arguments, picture and mask, so only the choice of method differs;
  // a null mask goes along when the image has no alpha.
  const auto& load = gray ? pngzux::writer::kSetGrayPicture : pngzux::writer::kSetRGBPicture;
  ok = session.Call<bool>(writer, load, pictures.picture.get(), pictures.mask.get());
  session.Check(writer, ok, gray ? "SetGrayPicture" : "SetRGBPicture");
  timings::Mark(gray ? "plugin: opening, SetGrayPicture" : "plugin: opening, SetRGBPicture");
  ok = session.Call<bool>(writer, pngzux::writer::kSetHeader, interlace, filter, level);
  session.Check(writer, ok, "SetHeader");

  if (parsed.Has("--gamma")) {
    ok = session.Call<bool>(writer, pngzux::writer::kSetGamma, parsed.Number("--gamma", 0.0));
    session.Check(writer, ok, "SetGamma");
  }
  if (parsed.Has("--srgb")) {
    ok = session.Call<bool>(writer, pngzux::writer::kSetsRGB, SrgbIntent(parsed.Value("--srgb")));
    session.Check(writer, ok, "SetsRGB");
  }
  if (parsed.Has("--icc")) {
    // The option takes two values, the profile's name and then its path. The name is text and goes
    // over as UTF-8, while the profile is binary and must carry no encoding.
    Held<REALstring> name(session, host.NewString(parsed.Values("--icc")[0], kEncodingUTF8));
    Held<REALstring> bytes(session,
                           host.NewString(std::string(profile.begin(), profile.end()), kEncodingNone));
    ok = session.Call<bool>(writer, pngzux::writer::kSetICCProfile, name.get(), static_cast<RBInteger>(0),
                            bytes.get());
    session.Check(writer, ok, "SetICCProfile");
  }
  if (parsed.Has("--dpi")) {
    const RBInteger dpi = static_cast<RBInteger>(parsed.Integer("--dpi", 1, 1000000, 0));
    ok = session.Call<bool>(writer, pngzux::writer::kSetResolution, dpi, dpi,
                            static_cast<RBInteger>(pngzux::writer::kResolutionDPI));
    session.Check(writer, ok, "SetResolution");
  }
  for (const std::string& text : parsed.Each("--text")) {
    // Splits at the first equals sign, so the value may contain more: "Note=a=b" gives the key
    // "Note" and the value "a=b". RunEncode has already refused text without one; otherwise the +
    // 1 below would wrap to 0 and make the whole text both key and value.
    const size_t equals = text.find('=');
    Held<REALstring> key(session, host.NewString(text.substr(0, equals), kEncodingUTF8));
    Held<REALstring> value(session, host.NewString(text.substr(equals + 1), kEncodingUTF8));
    ok = session.Call<bool>(writer, pngzux::writer::kAddText, key.get(), value.get(), false);
    session.Check(writer, ok, "AddText");
  }
  if (parsed.Has("--exif")) {
    Held<REALstring> bytes(session, host.NewString(std::string(exif.begin(), exif.end()), kEncodingNone));
    ok = session.Call<bool>(writer, pngzux::writer::kSetExif, bytes.get());
    session.Check(writer, ok, "SetExif", "--exif: the file is empty");
  }
  if (parsed.Has("--time")) {
    ok = session.Call<bool>(writer, pngzux::writer::kSetTimeNow);
    session.Check(writer, ok, "SetTimeNow");
  }
  // The setters have to come before this point; the rows follow, and FinishWriting comes last.
  ok = session.Call<bool>(writer, pngzux::writer::kWriteInfo);
  session.Check(writer, ok, "WriteInfo");
  ok = session.Call<bool>(writer, pngzux::writer::kWriteRows);
  session.Check(writer, ok, "WriteRows");
  FinishWriting(session, writer);
  timings::Mark("plugin: writing the PNG");
}

// The palette can only tell colours apart, so a colour must keep one alpha.
void CollectPalette(const PamImage& image, std::vector<RBColor>& colours, std::vector<RBInteger>& alphas) {
  // Maps each colour to its position in both output vectors, which grow together, so entry i of
  // one always belongs to entry i of the other. Colours keep the order in which they first appear.
  std::map<RBColor, size_t> index;
  const uint8_t* p = image.pixels.data();
  for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i, p += image.depth) {
    RBColor colour = image.IsGray() ? HostColor(p[0], p[0], p[0]) : HostColor(p[0], p[1], p[2]);
    // Alpha is the last sample of a pixel, at index 1 for grey with alpha and 3 for RGBA. An image
    // without alpha counts as opaque throughout.
    RBInteger alpha = image.HasAlpha() ? p[image.depth - 1] : 255;
    auto found = index.find(colour);
    if (found == index.end()) {
      // Tested before adding, so 256 colours are accepted and the 257th distinct one throws.
      if (colours.size() == 256) throw Failure("--palette: the image has more than 256 colours");
      // The size before the push is the new entry's index, so the third colour found gets 2; the
      // push must stay after this line.
      index[colour] = colours.size();
      colours.push_back(colour);
      alphas.push_back(alpha);
    } else if (alphas[found->second] != alpha) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour));
      throw Failure(std::string("--palette: colour #") + hex +
                    " appears with different alphas, which a palette cannot hold");
    }
  }
}

void WriteWithPalette(Session& session, const Arguments& parsed, const PamImage& image,
                      const std::string& out) {
  standin::Host& host = session.host();
  std::vector<RBColor> colours;
  std::vector<RBInteger> alphas;
  CollectPalette(image, colours, alphas);
  bool translucent = false;
  // One alpha below 255 is enough to choose the method that takes an alpha array.
  for (RBInteger alpha : alphas) translucent |= alpha < 255;

  // The colours come from the palette; the picture carries no mask.
  PamImage opaque = image;
  // Drops the last sample of each pixel: 10, 20, 30, 128 becomes 10, 20, 30. The depth is lowered
  // first because the loop uses it as the number of samples to copy, while the step through the
  // source keeps the old depth. The palette's alphas were collected from the untouched image.
  if (image.HasAlpha()) {
    opaque.depth = image.depth - 1;
    opaque.pixels.clear();
    for (size_t i = 0; i < image.pixels.size(); i += image.depth)
      opaque.pixels.insert(opaque.pixels.end(), image.pixels.begin() + i,
                           image.pixels.begin() + i + opaque.depth);
  }
  Pictures pictures = MakePictures(session, opaque);
  Held<REALfolderItem> file(session, host.NewFolderItem(out));
  Held<REALarray> colourArray(session, host.NewColorArray(colours));
  const float gamma = static_cast<float>(parsed.Number("--gamma", -1.0));
  const bool interlace = parsed.Has("--interlace");
  const RBInteger filter = static_cast<RBInteger>(parsed.Integer("--filter", -1, 255, -1));

  bool ok;
  const char* what;
  if (translucent) {
    what = "SaveAs8BitAlphaPNGZUX";
    Held<REALarray> alphaArray(session, host.NewIntegerArray(alphas));
    ok = session.CallExtension<bool>(file, pngzux::folderitem::kSave8BitAlpha7, pictures.picture.get(),
                                     colourArray.get(), alphaArray.get(), gamma, interlace, filter);
  } else {
    what = "SaveAs8BitPNGZUX";
    ok = session.CallExtension<bool>(file, pngzux::folderitem::kSave8Bit6, pictures.picture.get(),
                                     colourArray.get(), gamma, interlace, filter);
  }
  // There is no writer object on this path, so Check gets a null one and relies on the result and
  // the method name.
  session.Check(nullptr, ok, what, "could not write " + out);
}

}  // namespace

namespace {

// One file, as the single-file command and each file of a batch encode it.
void EncodeFile(Session& session, const Arguments& parsed, const std::string& in, const std::string& out) {
  // Comes before the input is opened, so an unsuitable output costs no reading.
  RequireRegularOutput(out);
  std::string error;
  if (parsed.Has("--palette")) {
    // Two passes over the pixels: the palette first.
    PamImage image;
    if (!ReadPam(in, image, error)) throw Failure(error);
    WriteWithPalette(session, parsed, image, out);
    return;
  }
  // Unlike the palette path, this one does not load the image whole; MakePictures pulls the rows
  // from the reader, which has to live until then.
  PamReader reader;
  if (!reader.Open(in, error)) throw Failure(error);
  WriteWithWriter(session, parsed, reader, out);
}

}  // namespace

void RunEncode(CommandContext& context, const Args& args) {
  // The number beside an option is how many values it takes. The count of file arguments is left
  // open here because a batch and a single file differ in it; the single-file path checks for two
  // further down.
  Arguments parsed(args,
                   {{"--interlace", 0},
                    {"--filter", 1},
                    {"--level", 1},
                    {"--gamma", 1},
                    {"--gray", 0},
                    {"--palette", 0},
                    {"--srgb", 1},
                    {"--icc", 2},
                    {"--dpi", 1},
                    {"--threads", 1},
                    {"--text", 1},
                    {"--exif", 1},
                    {"--time", 0},
                    kJobsOption,
                    kOutDirOption},
                   Arguments::kCountedLater);
  // Check every value before any work is done.
  parsed.Integer("--filter", -1, 255, -1);
  // These results are thrown away: the calls are made for the errors they raise. The ranges must
  // match those used when writing, or a batch could fail on an option after some files were
  // already done.
  parsed.Integer("--level", -1, 9, -1);
  parsed.Integer("--threads", 0, pngzux::writer::kMaxThreads, 0);
  parsed.Number("--gamma", 0.0);
  parsed.Integer("--dpi", 1, 1000000, 0);
  if (parsed.Has("--srgb")) SrgbIntent(parsed.Value("--srgb"));
  for (const std::string& text : parsed.Each("--text"))
    if (text.find('=') == std::string::npos) throw UsageError("--text takes KEY=VALUE");
  if (parsed.Has("--palette")) {
    // The one-call methods have no parameter for any of these, so they would be silently ignored.
    // Gamma, filter and interlacing remain, as those methods do accept them.
    for (const char* option :
         {"--gray", "--level", "--srgb", "--icc", "--dpi", "--threads", "--text", "--exif", "--time"})
      if (parsed.Has(option)) throw UsageError(std::string("--palette cannot be combined with ") + option);
  }

  if (IsBatch(parsed)) {
    // Each file of the batch goes through the same EncodeFile as a single one, with the same
    // parsed options; only the session and the two paths vary.
    RunBatch(context, parsed, "encode", ".png",
             [&](Session& session, const std::string& in, const std::string& out) {
               EncodeFile(session, parsed, in, out);
             });
    return;
  }
  parsed.ExpectPositionals(2);
  EncodeFile(context.Open(), parsed, parsed.Positional(0), parsed.Positional(1));
}
