// PngSuite conformance: every valid image gives exactly the reference pixels
// through ReadPicture, through ReadRow and through the one-call loaders, on
// desktop and console hosts; every corrupt one is refused with libpng's own
// message, with and without AllowDamaged, and the loaders give nil.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <filesystem>

#include "pngzux/declarations.h"
#include "reader_fixture.h"

using namespace readertest;

namespace {

// Returns the names without extension, because Run builds two paths from each: png/NAME.png for
// the input and rgba/NAME.rgba for the expected pixels. The order of a directory iterator is
// unspecified, so sorting keeps the order of failures stable between machines.
std::vector<std::string> SuiteFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/png")) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// libpng's first error message for the same decode, straight through libpng.
struct Verdict {
  std::string message;
  std::string data;
  // Read position in data. ReadBytes moves it forward and it stops at data.size(), so each decode
  // needs a fresh Verdict.
  size_t at = 0;
};

// libpng requires that an error handler does not return. The text is stored first, then the jump
// lands in the setjmp of DecodeWithLibpng, which must still be on the stack at that moment.
void Capture(png_structp png, png_const_charp message) {
  static_cast<Verdict*>(png_get_error_ptr(png))->message = message ? message : "";
  png_longjmp(png, 1);
}
void Ignore(png_structp, png_const_charp) {}
void ReadBytes(png_structp png, png_bytep out, size_t length) {
  Verdict* v = static_cast<Verdict*>(png_get_io_ptr(png));
  // Past the end of the data the buffer is filled with zeros and no read error is raised. A
  // truncated file therefore fails with whatever libpng says about the zeros it was given.
  for (size_t i = 0; i < length; ++i) out[i] = v->at < v->data.size() ? v->data[v->at++] : 0;
}

// The buffers belong to the caller because png_longjmp skips destructors: a vector local to this
// function would be left in an undefined state when Capture jumps back to the setjmp.
bool DecodeWithLibpng(png_structp png, png_infop info, std::vector<uint8_t>& image,
                      std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // These settings bring the image to 8-bit RGBA: 16-bit samples are cut down, packed and palette
  // pixels expanded, grey widened to three channels, and an opaque 0xFF byte added where there is
  // no alpha. They have to stand between png_read_info and png_read_update_info, since the row
  // size fetched afterwards depends on them.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  // The buffer gets its final size before any row pointer is taken; resizing it later could move
  // the memory and leave rows dangling.
  image.assign(rowBytes * height, 0);
  rows.clear();
  for (png_uint_32 y = 0; y < height; ++y) rows.push_back(image.data() + y * rowBytes);
  // Runs all interlace passes itself. Chunks behind the image data are not read, so only errors up
  // to the last row count here.
  png_read_image(png, rows.data());
  return true;
}

// An empty result means libpng decoded the image. The jump ends inside DecodeWithLibpng, which
// then returns false in the normal way, so png_destroy_read_struct runs after success and after
// failure.
std::string LibpngError(const std::string& data) {
  Verdict v;
  v.data = data;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &v, Capture, Ignore);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &v, ReadBytes);
  std::vector<uint8_t> image;
  std::vector<png_bytep> rows;
  bool ok = DecodeWithLibpng(png, info, image, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok ? "" : v.message;
}

Image Reference(const std::string& dir, const std::string& name) {
  std::string bytes = pngtest::ReadFile(dir + "/rgba/" + name + ".rgba");
  Image image;
  // The file is bare RGBA bytes without a header: 4096 bytes make 1024 pixels, enough for 32 x 32.
  // An incomplete pixel at the end is dropped; Valid compares the pixel count with width times
  // height.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    image.push_back({static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                     static_cast<uint8_t>(bytes[i + 2]), static_cast<uint8_t>(bytes[i + 3])});
  }
  return image;
}

// Base supplies the host and the reader helpers. It is a dependent base class, so its members are
// found only through this->.
template <typename Base>
class SuiteTest : public Base {
 protected:
  void Run() {
    PNGSUITE_DIR(dir);
    std::vector<std::string> names = SuiteFiles(dir);
    // Without a lower bound, an empty or half-copied folder would let the loop pass without having
    // tested much.
    ASSERT_GE(names.size(), 175u);
    int valid = 0, corrupt = 0;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      std::string png = pngtest::ReadFile(dir + "/png/" + name + ".png");
      ASSERT_FALSE(png.empty());
      // PngSuite marks its deliberately corrupt images with a leading x.
      if (name[0] == 'x') {
        ++corrupt;
        // A failed ASSERT inside Corrupt or Valid leaves only that function, so the loop still
        // goes on to the next image.
        Corrupt(png);
        EXPECT_TRUE(Loaded(png, dir + "/png/" + name + ".png").empty());
      } else {
        ++valid;
        Image reference = Reference(dir, name);
        Valid(png, reference);
        EXPECT_EQ(Loaded(png, dir + "/png/" + name + ".png"), reference);
      }
    }
    // With at least 175 names and exactly 14 corrupt ones, at least 161 images went through Valid.
    EXPECT_EQ(corrupt, 14);
    EXPECT_EQ(valid + corrupt, static_cast<int>(names.size()));
  }

  void Valid(const std::string& png, const Image& reference) {
    REALobject picture = this->Applied(png, -1.0);
    RBInteger width = this->host().GetInteger(picture, "Width");
    RBInteger height = this->host().GetInteger(picture, "Height");
    ASSERT_EQ(reference.size(), static_cast<size_t>(width * height));
    // The output has four bytes per pixel whatever the colour type of the file: a width of 32
    // gives rows of 128 bytes.
    EXPECT_EQ(this->RowBytes(picture), width * 4);
    ASSERT_TRUE(this->ReadPicture(picture));
    EXPECT_EQ(this->PictureImage(picture), reference);
    EXPECT_TRUE(this->Messages(picture, "Error").empty());

    // A second reader is needed because ReadPicture uses up the rows of the first one.
    REALobject rows = this->Applied(png, -1.0);
    int passes = static_cast<int>(this->host().GetInteger(rows, "Interlacing"));
    EXPECT_EQ(this->ReadAllRows(rows, width, height, passes), reference);
    EXPECT_TRUE(this->Messages(rows, "Error").empty());
  }

  // The pixels the three one-call loaders give (gamma -1, AllowDamaged
  // false), checked to agree; empty when they give nil.
  Image Loaded(const std::string& png, const std::string& path) {
    standin::Host& host = this->host();
    REALstring data = host.NewString(png, kEncodingNone);
    REALobject fromString =
        host.template CallGlobal<REALobject>(pngzux::global::kStringToPNGPicture, data, -1.0f, false);
    REALpicture combined =
        host.template CallGlobal<REALpicture>(pngzux::global::kStringToPicture, data, -1.0f, false);
    host.Release(data);
    REALfolderItem file = host.NewFolderItem(path);
    REALobject fromFile =
        host.template CallExtension<REALobject>(file, pngzux::folderitem::kOpenAsPNG, -1.0f, false);
    host.Release(file);

    // Nil turns into an empty image, so the comparisons below also fail when one loader gives nil
    // and another gives a picture.
    Image image = fromString ? this->PictureImage(fromString) : Image();
    EXPECT_EQ(fromFile ? this->PictureImage(fromFile) : Image(), image) << "OpenAsPNGZUX";
    EXPECT_EQ(combined ? ImageOf(combined, host.MaskOf(combined)) : Image(), image)
        << "PNGStringToPictureZUX";
    // The pixels have been copied into image by now, so the results can be released; nil ones are
    // skipped.
    for (REALobject result : {fromString, fromFile, combined}) {
      if (result) host.Release(result);
    }
    return image;
  }

  Image ImageOf(REALpicture pict, REALpicture mask) {
    Image image;
    for (int y = 0; y < this->host().Height(pict); ++y) {
      for (int x = 0; x < this->host().Width(pict); ++x) {
        standin::Pixel c = this->host().GetPixel(pict, x, y);
        // The mask holds the inverse of alpha: mask 0 gives alpha 255 (opaque), mask 255 gives
        // alpha 0. Without a mask the whole picture is opaque.
        uint8_t alpha = mask ? static_cast<uint8_t>(255 - this->host().GetPixel(mask, x, y).red) : 255;
        image.push_back({c.red, c.green, c.blue, alpha});
      }
    }
    return image;
  }

  void Corrupt(const std::string& png) {
    std::string expected = LibpngError(png);
    ASSERT_FALSE(expected.empty()) << "libpng accepts it";
    // Way 0 reads a picture, way 1 reads rows, way 2 reads a picture with AllowDamaged set. Each
    // way has its own reader, so the single error counted below comes from that way alone.
    for (int way = 0; way < 3; ++way) {
      const bool rows = way == 1;
      REALobject reader = this->NewReader();
      this->host().SetBoolean(reader, "AllowDamaged", way == 2);
      ASSERT_TRUE(this->OpenData(reader, png));
      // Some images already fail here, in the header, others only in their pixel data; ok carries
      // the outcome of either stage down to the checks.
      bool ok = this->Apply(reader, -1.0);
      if (ok) {
        if (rows) {
          RBInteger size = this->RowBytes(reader);
          // An interlaced image takes Height row reads per pass: 32 rows in 7 passes are 224
          // reads. The loop stops at the first read that gives nothing.
          RBInteger total =
              this->host().GetInteger(reader, "Height") * this->host().GetInteger(reader, "Interlacing");
          for (RBInteger i = 0; ok && i < total; ++i) ok = !this->ReadRowInto(reader, kReadRow, size).empty();
        } else {
          ok = this->ReadPicture(reader);
        }
      }
      // AllowDamaged may keep the upper rows of an image that fails in its data.
      if (way != 2) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(this->host().GetObject(reader, "Pict"), nullptr);
      }
      std::vector<std::string> errors = this->Messages(reader, "Error");
      // One failure must give one Error event, not one for each layer that notices it. The ASSERT
      // also guards the access to errors[0].
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], expected);
    }
  }
};

using DesktopSuiteTest = SuiteTest<ReaderTest>;
using ConsoleSuiteTest = SuiteTest<ConsoleReaderTest>;

TEST_F(DesktopSuiteTest, PngSuite) { Run(); }
TEST_F(ConsoleSuiteTest, PngSuite) { Run(); }

}  // namespace
