// pngzux demo [DIR]: what a Xojo developer meets first. Generated pictures go
// through the plugin into PNG files of every kind it writes (RGBA with a
// mask, interlaced, grey, palette with alpha, sRGB and resolution, ICC
// profile, a CgBI file converted back); each file is read back through
// PNGReaderZUX and its pixels and metadata are checked. One line per file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "demo_images.h"
#include "png_bytes.h"
#include "pngzux/declarations.h"

namespace {

constexpr double kNoGamma = -1.0;  // ApplyOptions: the samples as stored

// An orange of 255, 128, 0 with alpha 64 gives "#FF8000/64", or "#FF8000" without alpha; printf
// ignores the surplus argument of the shorter format. The longest text, "#FFFFFF/255", takes 12
// bytes with its end, within the 16.
std::string Hex(const Rgba& c, bool alpha) {
  char text[16];
  std::snprintf(text, sizeof text, alpha ? "#%02X%02X%02X/%u" : "#%02X%02X%02X", c.red, c.green, c.blue,
                static_cast<unsigned>(c.alpha));
  return text;
}

std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Binary mode keeps the bytes as they are on hosts that translate line ends, and u8path takes the
// path as UTF-8 whatever the system's code page.
std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) throw Failure("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed here because an error met later, in the stream's destructor, would go unseen. A file
  // that could not be opened ends here as well: the stream is already in its failed state.
  if (!out.flush()) throw Failure("cannot write " + path);
}

// Whole seconds, the finest a PNG time chunk can hold, so the text can be compared with what
// ReadTime gives back.
constexpr const char* kDemoTime = "2026-12-24T04:00:00Z";

// The demo's steps and the helpers they share. A step writes one file, reads it back and returns
// the text for its line; a failed check leaves it by exception, which Run turns into a FAILED
// line. The steps are independent except for the CgBI pair, which pass their data on through
// members, so CgbiOriginal has to run before CgbiConverted.
class Demo {
 public:
  // The session is held by reference and has to outlive the Demo.
  Demo(Session& session, const std::string& dir) : s_(session), host_(session.host()), dir_(dir) {}

  // Runs one file's step and prints its line; false when a check failed.
  bool Run(const char* name, std::string (Demo::*step)(const std::string& path));

  std::string RgbaWithMask(const std::string& path);
  std::string Interlaced(const std::string& path);
  std::string GreyInMemory(const std::string& path);
  std::string PaletteWithAlpha(const std::string& path);
  std::string SrgbAndResolution(const std::string& path);
  std::string IccProfile(const std::string& path);
  std::string TextResolutionTime(const std::string& path);
  std::string CgbiOriginal(const std::string& path);
  std::string CgbiConverted(const std::string& path);

 private:
  Held<REALpicture> Picture(const DemoImage& image);
  Held<REALpicture> Mask(const DemoImage& image);
  // A null file opens the writer on memory; the PNG then comes from Finish instead of a closed
  // file.
  Held<REALobject> Writer(REALfolderItem file);
  void WriteAndClose(REALobject writer);
  // A reader on the file (or the data, when given) with the header read and
  // the picture decoded, checked against expected.
  Held<REALobject> ReadBack(const std::string& path, const std::string* data, const DemoImage& expected);
  void ExpectPictures(REALobject reader, const DemoImage& expected);
  // Wraps Session::Check for calls that answer with a bool. Object may be null, as for the
  // FolderItem extension methods, where no reader or writer is involved.
  bool Ok(REALobject object, bool ok, const char* what) {
    s_.Check(object, ok, what);
    return ok;
  }

  Session& s_;
  standin::Host& host_;
  // Joined to file names with a "/", so it comes without one at its end; RunDemo strips it.
  std::string dir_;
  std::string cgbi_;  // the CgBI data, made by CgbiOriginal
  // The image the CgBI data was made from, with its colours not yet premultiplied.
  DemoImage cgbiImage_;
};

// Takes the colours alone. The alpha of the same image goes into a second picture, made by Mask,
// because the host's pictures carry it separately.
Held<REALpicture> Demo::Picture(const DemoImage& image) {
  Held<REALpicture> picture(s_, host_.NewPicture(image.width, image.height));
  if (!picture.get()) throw Failure("the host could not make a picture");
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgba c = image.At(x, y);
      host_.SetPixel(picture, x, y, {c.red, c.green, c.blue});
    }
  return picture;
}

// Xojo's masks: black opaque, white transparent.
Held<REALpicture> Demo::Mask(const DemoImage& image) {
  Held<REALpicture> mask(s_, host_.NewPicture(image.width, image.height));
  if (!mask.get()) throw Failure("the host could not make a mask picture");
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The mask counts the other way round from alpha: alpha 255 becomes 0, alpha 64 becomes 191.
      // ExpectPictures undoes this with the same subtraction.
      const uint8_t value = static_cast<uint8_t>(255 - image.At(x, y).alpha);
      host_.SetPixel(mask, x, y, {value, value, value});
    }
  return mask;
}

// Creates a writer and opens its destination. The picture, header and metadata still have to be
// set by the caller before WriteInfo.
Held<REALobject> Demo::Writer(REALfolderItem file) {
  Held<REALobject> writer(s_, s_.NewObject(pngzux::writer::kClass));
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file), "OpenWriteDestination");
  return writer;
}

// The closing sequence for a writer that is fully set up. WriteInfo puts out the header and the
// chunks ahead of the image data, so settings such as sRGB, resolution or profile must be made
// before this call. Steps that add text between the stages or finish in memory make these calls
// themselves.
void Demo::WriteAndClose(REALobject writer) {
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteInfo), "WriteInfo");
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteRows), "WriteRows");
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteEnd), "WriteEnd");
  s_.Call<void>(writer, pngzux::writer::kCloseDestination);
  // CloseDestination has no result to test, so Check is called with true, for whatever else the
  // writer may have to report.
  s_.Check(writer, true, "CloseDestination");
}

// Compares the reader's Pict and Mask with the expected image pixel by pixel, without tolerance.
// An expected image must therefore already include any change the path makes, such as grey
// conversion or premultiplied colours. The first difference ends the check and is named by its
// position and both values.
void Demo::ExpectPictures(REALobject reader, const DemoImage& expected) {
  REALpicture pict = host_.GetObject(reader, "Pict");
  REALpicture mask = host_.GetObject(reader, "Mask");
  if (!pict) throw Failure("ReadPicture left Pict nil");
  if (host_.Width(pict) != expected.width || host_.Height(pict) != expected.height)
    throw Failure("Pict is " + std::to_string(host_.Width(pict)) + " x " +
                  std::to_string(host_.Height(pict)));
  // The mask is tested both ways: an opaque image must come back without one, a translucent image
  // must have one. An unneeded mask of plain black would otherwise pass the pixel test.
  if (expected.Opaque() && mask) throw Failure("an opaque image came back with a mask");
  if (!expected.Opaque() && !mask) throw Failure("the image came back without its mask");
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const Rgba want = expected.At(x, y);
      const standin::Pixel p = host_.GetPixel(pict, x, y);
      // Red stands for the whole mask pixel, as Mask writes three equal channels. A mask value of
      // 191 gives alpha 64 again; without a mask the pixel counts as opaque.
      const uint8_t alpha = mask ? static_cast<uint8_t>(255 - host_.GetPixel(mask, x, y).red) : 255;
      const Rgba got{p.red, p.green, p.blue, alpha};
      if (got.red != want.red || got.green != want.green || got.blue != want.blue || got.alpha != want.alpha)
        throw Failure("pixel " + At(x, y) + " is " + Hex(got, true) + ", expected " + Hex(want, true));
    }
  }
}

// Opens, applies options, checks the size, decodes and compares, in that order. When data is given
// the path is not used. The reader is returned still open, so that a step can go on to ask it for
// metadata.
Held<REALobject> Demo::ReadBack(const std::string& path, const std::string* data, const DemoImage& expected) {
  Held<REALobject> reader(s_, s_.NewObject(pngzux::reader::kClass));
  if (data) {
    // The bytes are passed without a text encoding. The holder ends with this block, before
    // ApplyOptions, so the reader has to keep the data by its own means.
    Held<REALstring> bytes(s_, host_.NewString(*data, kEncodingNone));
    Ok(reader, s_.Call<bool>(reader, pngzux::reader::kOpenData, bytes.get()), "OpenData");
  } else {
    Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
    Ok(reader, s_.Call<bool>(reader, pngzux::reader::kOpenFile, file.get()), "OpenFile");
  }
  // With both gammas at -1 the samples come as stored, without which the exact comparison below
  // could not hold.
  Ok(reader, s_.Call<bool>(reader, pngzux::reader::kApplyOptions, kNoGamma, -1.0), "ApplyOptions");
  // Checked ahead of ReadPicture, so a wrong size in the header is told apart from a wrong
  // picture.
  if (host_.GetInteger(reader, "Width") != expected.width ||
      host_.GetInteger(reader, "Height") != expected.height)
    throw Failure("the header says " + std::to_string(host_.GetInteger(reader, "Width")) + " x " +
                  std::to_string(host_.GetInteger(reader, "Height")));
  Ok(reader, s_.Call<bool>(reader, pngzux::reader::kReadPicture), "ReadPicture");
  ExpectPictures(reader, expected);
  return reader;
}

std::string Demo::RgbaWithMask(const std::string& path) {
  const DemoImage scene = GradientImage(64, 48, true);
  Held<REALpicture> picture = Picture(scene), mask = Mask(scene);
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  // The method belongs to the FolderItem, so there is no writer object to hand to Ok.
  Ok(nullptr, s_.CallExtension<bool>(file, pngzux::folderitem::kSaveAsPNG4, picture.get(), mask.get(), 0.0f),
     "SaveAsPNGZUX");
  ReadBack(path, nullptr, scene);
  return "SaveAsPNGZUX(pic, mask): picture and mask read back exactly";
}

std::string Demo::Interlaced(const std::string& path) {
  const DemoImage scene = GradientImage(64, 48, false);
  Held<REALpicture> picture = Picture(scene);
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  Ok(nullptr,
     s_.CallExtension<bool>(file, pngzux::folderitem::kSaveAsPNG5, picture.get(), 0.0f, true,
                            static_cast<RBInteger>(248)),
     "SaveAsPNGZUX");
  Held<REALobject> reader = ReadBack(path, nullptr, scene);
  // The pixels would match even if the file had been written without interlacing, so this is the
  // check that the True above took effect. Type 1 is PNG's number for Adam7.
  if (host_.GetInteger(reader, "InterlaceType") != 1 || host_.GetInteger(reader, "Interlacing") != 7)
    throw Failure("the reader does not see Adam7 with 7 passes");
  return "SaveAsPNGZUX(pic, 0, True, 248): 7 passes, pixels exact";
}

std::string Demo::GreyInMemory(const std::string& path) {
  DemoImage scene = GradientImage(64, 48, false);
  Held<REALpicture> picture = Picture(scene);
  // No file: the writer collects the PNG in memory until Finish.
  Held<REALobject> writer = Writer(nullptr);
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetGrayPicture, picture.get(), static_cast<REALpicture>(nullptr)),
     "SetGrayPicture");
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetHeader, false, static_cast<RBInteger>(-1),
                   static_cast<RBInteger>(9)),
     "SetHeader");
  // WriteAndClose does not fit here, because the result is fetched with Finish where that helper
  // would close a destination.
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteInfo), "WriteInfo");
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteRows), "WriteRows");
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kWriteEnd), "WriteEnd");
  Held<REALstring> png(s_, s_.Call<REALstring>(writer, pngzux::writer::kFinish));
  // Finish answers with a string rather than a bool, so a null string is what counts as failure.
  s_.Check(writer, png.get() != nullptr, "Finish", "no PNG came back");
  // One copy serves twice: it is written out as the demo's file, and handed to ReadBack so that
  // OpenData is tried on the bytes straight from memory.
  const std::string bytes = host_.Bytes(png);
  WriteFile(path, bytes);

  // The writer was given the coloured picture; just the expectation is turned grey, after the
  // fact. GreyOf has to agree with the plugin's conversion to the last unit, since the comparison
  // allows no difference.
  for (Rgba& p : scene.pixels) p.red = p.green = p.blue = GreyOf(p);
  ReadBack(path, &bytes, scene);
  return "SetGrayPicture, Finish (in memory), OpenData: greys exact";
}

std::string Demo::PaletteWithAlpha(const std::string& path) {
  std::vector<uint32_t> colours;
  std::vector<int> alphas;
  // TileImage also fills the two lists, which together describe the palette: entry i has
  // colours[i] and alphas[i].
  const DemoImage tiles = TileImage(48, 32, colours, alphas);
  // No mask goes along. The transparency reaches the file through the alpha array alone, one value
  // for each palette colour.
  Held<REALpicture> picture = Picture(tiles);
  Held<REALarray> colourArray(s_, host_.NewColorArray(std::vector<RBColor>(colours.begin(), colours.end())));
  Held<REALarray> alphaArray(s_, host_.NewIntegerArray(std::vector<RBInteger>(alphas.begin(), alphas.end())));
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  Ok(nullptr,
     s_.CallExtension<bool>(file, pngzux::folderitem::kSave8BitAlpha5, picture.get(), colourArray.get(),
                            alphaArray.get(), 0.0f),
     "SaveAs8BitAlphaPNGZUX");

  // A tRNS chunk may be shorter than the palette, and the entries it leaves out are opaque. For
  // alphas of 255, 128, 0, 255 the count is 2, and a chunk of two bytes is possible only when the
  // writer moves the two translucent colours to the front of the palette.
  size_t translucent = 0;
  for (int alpha : alphas) translucent += alpha < 255;
  const std::vector<PngChunk> chunks = ReadPngChunks(ReadFile(path));
  const PngChunk* plte = FindPngChunk(chunks, "PLTE");
  const PngChunk* trns = FindPngChunk(chunks, "tRNS");
  // PLTE takes three bytes a colour, so 16 colours make 48 bytes.
  if (!plte || plte->data.size() != 3 * colours.size())
    throw Failure("the PLTE chunk does not hold " + std::to_string(colours.size()) + " colours");
  if (!trns || trns->data.size() != translucent)
    throw Failure("the tRNS chunk does not hold " + std::to_string(translucent) + " alphas");
  // The sizes above say nothing about the order of the entries. This shows that each colour kept
  // its own alpha.
  ReadBack(path, nullptr, tiles);
  return "SaveAs8BitAlphaPNGZUX: " + std::to_string(colours.size()) + " colours, " +
         std::to_string(translucent) + " alphas in tRNS; colours and alphas exact";
}

std::string Demo::SrgbAndResolution(const std::string& path) {
  const DemoImage scene = GradientImage(64, 48, false);
  Held<REALpicture> picture = Picture(scene);
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  Held<REALobject> writer = Writer(file);
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetRGBPicture, picture.get(), static_cast<REALpicture>(nullptr)),
     "SetRGBPicture");
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetHeader, false, static_cast<RBInteger>(-1),
                   static_cast<RBInteger>(-1)),
     "SetHeader");
  // Rendering intent 1, relative colorimetric; the reader must report the same number below.
  Ok(writer, s_.Call<bool>(writer, pngzux::writer::kSetsRGB, static_cast<RBInteger>(1)), "SetsRGB");
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetResolution, static_cast<RBInteger>(300),
                   static_cast<RBInteger>(300), static_cast<RBInteger>(pngzux::writer::kResolutionDPI)),
     "SetResolution");
  WriteAndClose(writer);

  Held<REALobject> reader = ReadBack(path, nullptr, scene);
  // Starts at a value that is no rendering intent, so a call that returns true without filling it
  // in is noticed.
  RBInteger intent = -1;
  const bool tagged = s_.Call<bool>(reader, pngzux::reader::kReadsRGBTag, &intent);
  s_.Check(reader, true, "ReadsRGBTag");
  if (!tagged || intent != 1) throw Failure("ReadsRGBTag does not report intent 1 (relative colorimetric)");
  const std::vector<PngChunk> chunks = ReadPngChunks(ReadFile(path));
  const PngChunk* phys = FindPngChunk(chunks, "pHYs");
  // The chunk holds two 4-byte numbers and a unit byte, nine bytes in all. The length is tested
  // first, so the reads at 0, 4 and 8 stay inside the data. PNG counts per metre: 300 / 0.0254 =
  // 11811.02, stored as 11811, with unit 1 for the metre.
  if (!phys || phys->data.size() != 9 || ReadBigEndian32(phys->data, 0) != 11811 ||
      ReadBigEndian32(phys->data, 4) != 11811 || phys->data[8] != 1)
    throw Failure("the pHYs chunk does not say 11811 pixels per metre (300 dpi)");
  return "SetsRGB(1), SetResolution(300 dpi): ReadsRGBTag 1, pHYs 11811/m; pixels exact";
}

// Text before and after the image data (tEXt for Latin-1, iTXt otherwise),
// 150 dpi and the time, all read back by a reader that reads every row.
std::string Demo::TextResolutionTime(const std::string& path) {
  namespace w = pngzux::writer;
  namespace r = pngzux::reader;
  const DemoImage scene = GradientImage(40, 30, true);
  Held<REALpicture> picture = Picture(scene);
  Held<REALpicture> mask = Mask(scene);
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  Held<REALobject> writer = Writer(file);
  // Picture and mask go in together here, so the file has an alpha channel besides its metadata.
  Ok(writer, s_.Call<bool>(writer, w::kSetRGBPicture, picture.get(), mask.get()), "SetRGBPicture");
  Ok(writer,
     s_.Call<bool>(writer, w::kSetHeader, false, static_cast<RBInteger>(-1), static_cast<RBInteger>(-1)),
     "SetHeader");
  Ok(writer,
     s_.Call<bool>(writer, w::kSetResolution, static_cast<RBInteger>(150), static_cast<RBInteger>(150),
                   static_cast<RBInteger>(w::kResolutionDPI)),
     "SetResolution");
  // The temporary holder lives until the end of the whole statement, so the string is there for
  // the length of the call.
  Ok(writer,
     s_.Call<bool>(writer, w::kSetTime,
                   Held<REALstring>(s_, host_.NewString(kDemoTime, kEncodingASCII)).get()),
     "SetTime");
  const std::pair<const char*, const char*> texts[] = {
      {"Title", "D\xc3\xa9mo"},                // Latin-1: tEXt
      {"Author", "\xe5\xbc\xa0\xe4\xb8\x89"},  // beyond Latin-1: iTXt
  };
  // Added before WriteInfo, which places them ahead of the image data. The false leaves them
  // uncompressed.
  for (const auto& text : texts) {
    Held<REALstring> key(s_, host_.NewString(text.first, kEncodingUTF8));
    Held<REALstring> value(s_, host_.NewString(text.second, kEncodingUTF8));
    Ok(writer, s_.Call<bool>(writer, w::kAddText, key.get(), value.get(), false), "AddText");
  }
  Ok(writer, s_.Call<bool>(writer, w::kWriteInfo), "WriteInfo");
  Ok(writer, s_.Call<bool>(writer, w::kWriteRows), "WriteRows");
  {
    // Added between WriteRows and WriteEnd, so the chunk lands behind the image data, and with
    // compression asked for by the true. Both holders end with the block, before WriteEnd is
    // called.
    Held<REALstring> key(s_, host_.NewString("Comment", kEncodingUTF8));
    Held<REALstring> value(s_, host_.NewString(std::string(200, '.'), kEncodingUTF8));
    Ok(writer, s_.Call<bool>(writer, w::kAddText, key.get(), value.get(), true), "AddText");  // zTXt, after
  }
  Ok(writer, s_.Call<bool>(writer, w::kWriteEnd), "WriteEnd");
  s_.Call(writer, w::kCloseDestination);

  // ReadBack decodes the whole picture, which the checks below rely on: the third text stands
  // behind the image data and is met after the rows.
  Held<REALobject> reader = ReadBack(path, nullptr, scene);
  // Copies the text out while its holder is still alive. A null string reads as empty and so fails
  // the comparisons below, none of which expects an empty text.
  auto text = [&](const pngzux::Method<REALstring(REALobject, RBInteger)>& m, RBInteger i) {
    Held<REALstring> value(s_, s_.Call<REALstring>(reader, m, i));
    return value.get() ? host_.Bytes(value) : std::string();
  };
  // Two texts from before the image and one from after it.
  if (s_.Call<RBInteger>(reader, r::kTextCount) != 3) throw Failure("TextCount is not 3");
  // The reader is expected to number the texts in the order they were written, so index i matches
  // texts[i].
  for (int i = 0; i < 2; ++i)
    if (text(r::kTextKey, i) != texts[i].first || text(r::kTextValue, i) != texts[i].second)
      throw Failure(std::string("text chunk ") + texts[i].first + " did not come back as written");
  if (text(r::kTextKey, 2) != "Comment" || text(r::kTextValue, 2) != std::string(200, '.'))
    throw Failure("the text after the image data did not come back");
  Held<REALstring> time(s_, s_.Call<REALstring>(reader, r::kReadTime));
  if (!time.get() || host_.Bytes(time) != kDemoTime) throw Failure("ReadTime does not give the time written");
  // Zero is none of the expected values, so outputs left untouched fail the test.
  RBInteger x = 0, y = 0, unit = 0;
  // 150 / 0.0254 = 5905.51, rounded to 5906. Unit 1 is the metre.
  if (!s_.Call<bool>(reader, r::kReadResolution, &x, &y, &unit) || x != 5906 || y != 5906 || unit != 1)
    throw Failure("ReadResolution does not give 5906 per metre");
  // The whole number per metre does not lead back to exactly 150: 5906 x 0.0254 = 150.012. The
  // narrow range allows for that.
  const double dpi = host_.HorizontalResolution(host_.Get(reader, r::kPict));
  if (dpi < 150.0 || dpi > 150.02) throw Failure("the picture's resolution is not 150 dpi");
  // One Check for the metadata calls since ReadBack, whose results were compared directly.
  s_.Check(reader, true, "metadata");
  return "AddText (tEXt, iTXt, zTXt after the image), 150 dpi, SetTime: all read back, picture at 150.01 dpi";
}

std::string Demo::IccProfile(const std::string& path) {
  const std::string name = "PNGZUX demo RGB";
  // The same name goes into the profile and into the chunk that carries it.
  const std::string profile = DemoIccProfile(name);
  const DemoImage scene = GradientImage(64, 48, false);
  Held<REALpicture> picture = Picture(scene);
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  Held<REALobject> writer = Writer(file);
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetRGBPicture, picture.get(), static_cast<REALpicture>(nullptr)),
     "SetRGBPicture");
  Ok(writer,
     s_.Call<bool>(writer, pngzux::writer::kSetHeader, false, static_cast<RBInteger>(-1),
                   static_cast<RBInteger>(-1)),
     "SetHeader");
  {
    // The profile is binary and gets no encoding, while its name is text. Both strings end with
    // this block, before WriteAndClose, so the writer cannot count on them when it puts the chunk
    // out. The 0 is the compression method, the one PNG defines.
    Held<REALstring> nameString(s_, host_.NewString(name, kEncodingUTF8));
    Held<REALstring> profileString(s_, host_.NewString(profile, kEncodingNone));
    Ok(writer,
       s_.Call<bool>(writer, pngzux::writer::kSetICCProfile, nameString.get(), static_cast<RBInteger>(0),
                     profileString.get()),
       "SetICCProfile");
  }
  WriteAndClose(writer);

  Held<REALobject> reader = ReadBack(path, nullptr, scene);
  // Filled in by the call below. The starting values, null and -1, cannot pass the checks if the
  // call leaves them alone.
  REALstring readName = nullptr, readProfile = nullptr;
  RBInteger compression = -1;
  const bool found =
      s_.Call<bool>(reader, pngzux::reader::kReadICCProfile, &readName, &compression, &readProfile);
  // The returned strings go into holders before the first check that can throw, so they are held
  // on whichever way the step ends.
  Held<REALstring> heldName(s_, readName), heldProfile(s_, readProfile);
  s_.Check(reader, true, "ReadICCProfile");
  if (!found) throw Failure("ReadICCProfile finds no profile");
  if (!readName || host_.Bytes(readName) != name) throw Failure("ReadICCProfile gives another name");
  if (compression != 0) throw Failure("ReadICCProfile gives compression " + std::to_string(compression));
  if (!readProfile || host_.Bytes(readProfile) != profile) throw Failure("ReadICCProfile gives other bytes");
  return "SetICCProfile(" + std::to_string(profile.size()) +
         "-byte profile): ReadICCProfile gives name and bytes back; pixels exact";
}

std::string Demo::CgbiOriginal(const std::string& path) {
  // Image and data are kept in members for CgbiConverted. They are set before the checks below, so
  // that step can still run when this one fails.
  cgbiImage_ = GradientImage(60, 40, true);
  cgbi_ = MakeCgbi(cgbiImage_, 4);
  WriteFile(path, cgbi_);
  // Counted from the data itself rather than assumed, so the printed line tells what the file
  // really holds.
  size_t idats = 0;
  for (const PngChunk& chunk : ReadPngChunks(cgbi_)) idats += chunk.type == "IDAT";

  // What a standard reader makes of it: libpng stops at the CgBI chunk.
  Held<REALobject> reader(s_, s_.NewObject(pngzux::reader::kClass));
  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  // Opening is expected to succeed even for this file; the refusal has to come from ApplyOptions.
  Ok(reader, s_.Call<bool>(reader, pngzux::reader::kOpenFile, file.get()), "OpenFile");
  // Not wrapped in Ok, because here false is the wanted answer.
  const bool applied = s_.Call<bool>(reader, pngzux::reader::kApplyOptions, kNoGamma, -1.0);
  std::string error;
  // Keeps the message of the last Error event, which the printed line quotes.
  for (const standin::EventRecord& event : host_.Events(reader))
    if (event.event == "Error") error = event.message;
  // The error was expected, so it is cleared before Check looks at the reader.
  host_.ClearEvents(reader);
  s_.Check(reader, true, "ApplyOptions");
  if (applied) throw Failure("ApplyOptions accepts the CgBI file as a standard PNG");
  return "Apple's CgBI, BGRA premultiplied, " + std::to_string(idats) +
         " IDATs: ApplyOptions refuses it (\"" + error + "\")";
}

std::string Demo::CgbiConverted(const std::string& path) {
  // Empty when CgbiOriginal did not get as far as making the data.
  if (cgbi_.empty()) throw Failure("the CgBI file was not made");
  Held<REALobject> reader(s_, s_.NewObject(pngzux::reader::kClass));
  {
    Held<REALstring> data(s_, host_.NewString(cgbi_, kEncodingNone));
    Ok(reader, s_.Call<bool>(reader, pngzux::reader::kOpenSpecialData, data.get()), "OpenSpecialData");
  }
  // CgBI stores blue first. OpenSpecialData has to set SwapRB by itself, as nothing here does;
  // with the colours left in stored order, red and blue would change places in the picture.
  if (!host_.GetBoolean(reader, "SwapRB")) throw Failure("OpenSpecialData left SwapRB false");
  Ok(reader, s_.Call<bool>(reader, pngzux::reader::kApplyOptions, kNoGamma, -1.0), "ApplyOptions");
  Ok(reader, s_.Call<bool>(reader, pngzux::reader::kReadPicture), "ReadPicture");
  // CgBI colours are stored multiplied by their alpha, and the reader is expected to hand them
  // over that way: a red of 200 at alpha 128 comes out near 100. The original image would thus be
  // the wrong thing to compare with.
  const DemoImage stored = Premultiplied(cgbiImage_);
  ExpectPictures(reader, stored);

  Held<REALfolderItem> file(s_, host_.NewFolderItem(path));
  // The reader's own picture and mask go straight into the standard PNG. That is the whole
  // conversion, so the new file keeps the premultiplied colours and is compared with the same
  // image.
  Ok(nullptr,
     s_.CallExtension<bool>(file, pngzux::folderitem::kSaveAsPNG4, host_.GetObject(reader, "Pict"),
                            host_.GetObject(reader, "Mask"), 0.0f),
     "SaveAsPNGZUX");
  ReadBack(path, nullptr, stored);
  return "OpenSpecialData, ReadPicture, SaveAsPNGZUX: colours (premultiplied) and mask exact";
}

// Runs a step, then describes the file from its own bytes instead of trusting the step's text. An
// exception from the step is kept as the failure text, so the line is printed and the remaining
// steps still get their turn.
bool Demo::Run(const char* name, std::string (Demo::*step)(const std::string& path)) {
  const std::string path = dir_ + "/" + name;
  std::string verified, failure;
  try {
    verified = (this->*step)(path);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  std::string type = "-";
  long long size = -1;
  // The overload with an error code does not throw. If the step left no file, the line shows "-"
  // and a size of -1.
  std::error_code missing;
  const auto bytes = std::filesystem::file_size(std::filesystem::u8path(path), missing);
  if (!missing) {
    size = static_cast<long long>(bytes);
    const std::vector<PngChunk> chunks = ReadPngChunks(ReadFile(path));
    const PngChunk* ihdr = FindPngChunk(chunks, "IHDR");
    // IHDR is 13 bytes: width and height at 0 and 4, bit depth at 8, colour type at 9 and
    // interlace method at 12. The length test comes before the reads at 9 and 12.
    if (ihdr && ihdr->data.size() == 13) {
      type = ColorTypeName(static_cast<unsigned char>(ihdr->data[9]));
      if (ihdr->data[12] == 1) type += ", Adam7";
      if (FindPngChunk(chunks, "CgBI")) type += ", CgBI";
    }
  }
  // The string joined for a failure is a temporary that lasts until printf has returned, so its
  // c_str stays valid.
  std::printf("%-19s %6lld bytes  %-15s %s\n", name, size, type.c_str(),
              failure.empty() ? verified.c_str() : ("FAILED: " + failure).c_str());
  // Shows the line before the next step starts, also when stdout is a pipe or a file and would be
  // buffered.
  std::fflush(stdout);
  return failure.empty();
}

}  // namespace

void MakeDirectories(const std::string& dir) {
  // Makes the path's folders from the top down. The search starts at 1, so a leading "/" is not
  // taken for a part: "/a/b" gives "/a", then "/a/b". At the last part slash is npos, and substr
  // then returns the whole path.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    std::error_code error;
    // create_directory returns false without an error for a folder that is already there, so both
    // the result and the error code are needed to recognise a failure.
    if (!part.empty() && !std::filesystem::create_directory(std::filesystem::u8path(part), error) && error)
      throw Failure("cannot make " + part + ": " + error.message());
    if (slash == std::string::npos) break;
  }
  std::error_code error;
  // The loop may pass over something that exists without being a folder; the full path is tested
  // once more here.
  if (!std::filesystem::is_directory(std::filesystem::u8path(dir), error))
    throw Failure(dir + " is not a folder");
}

void RunDemo(CommandContext& context, const Args& args) {
  std::string dir = "demo-out";
  // Slashes at the end are dropped below, so that paths are joined with a single one: "out//"
  // becomes "out". A lone "/" stays.
  if (!args.empty()) dir = Arguments(args, {}, 1).Positional(0);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Done before the host is opened, so a folder that cannot be made is reported without loading
  // the plugin.
  MakeDirectories(dir);

  Session& session = context.Open();
  Demo demo(session, dir);
  // The order matters for the last two entries: cgbi-converted.png is made from the data that the
  // cgbi-apple.png step leaves in the Demo.
  const std::pair<const char*, std::string (Demo::*)(const std::string&)> steps[] = {
      {"rgba-mask.png", &Demo::RgbaWithMask},
      {"interlaced.png", &Demo::Interlaced},
      {"grey.png", &Demo::GreyInMemory},
      {"palette-alpha.png", &Demo::PaletteWithAlpha},
      {"srgb-300dpi.png", &Demo::SrgbAndResolution},
      {"icc-profile.png", &Demo::IccProfile},
      {"text-time.png", &Demo::TextResolutionTime},
      {"cgbi-apple.png", &Demo::CgbiOriginal},
      {"cgbi-converted.png", &Demo::CgbiConverted},
  };
  int failed = 0;
  // A failed step adds one and the loop goes on, so the user sees a line for each file.
  for (const auto& step : steps) failed += !demo.Run(step.first, step.second);
  // Thrown after the last step, so the command as a whole fails if any file did, and the closing
  // line below appears just when none did.
  if (failed)
    throw Failure(std::to_string(failed) + " of " + std::to_string(std::size(steps)) +
                  " files failed their checks");
  std::printf("all %zu files in %s/ were read back and checked\n", std::size(steps), dir.c_str());
}
