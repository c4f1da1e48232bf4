/*
 * Builds one set of images, host objects and encoded files, checks the plugin and the C libraries
 * against libpng on them, and turns each operation into a callable case. MakeCases puts the inputs
 * in a heap-allocated Data and fills its vectors before the case lambdas take pointers into them,
 * so the cases can run only while that Data and the plugin exist. The file sizes noted during the
 * checks go to SizeTable, while RatioTables works from measured values alone and finds them by the
 * case names. FreeData returns the host objects and must follow the last run.
 */
#include "cases.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "images.h"

namespace bench {

namespace {

// One file held twice: png is what the C libraries read, string is the host object given to the
// plugin. Case lambdas keep the address of png, so an element must not move once its cases exist.
struct DecodeInput {
  ImageKind kind;
  std::string png;
  REALstring string = nullptr;
};

// The same image for both sides: rows goes to the C encoders, picture, mask and palette go to the
// plugin. Several inputs share one host picture, so an element does not own its handles alone;
// FreeData sorts out the repeats.
struct EncodeInput {
  std::string name;
  EncodeSettings settings;
  std::vector<uint8_t> rows;  // what the plugin's loaders make of the picture
  size_t rowBytes = 0;
  REALpicture picture = nullptr;
  REALpicture mask = nullptr;
  REALarray palette = nullptr;
  bool oneCall = false;  // PictureToPNGStringZUX covers RGB and RGBA only
  bool stb = false;      // stb_image_write writes neither palettes nor Adam7
};

// raw and filtered serve the zlib side of the comparison, string the plugin's side. Both come from
// bytes, so they have to be rebuilt together if the file changes.
struct CgbiInput {
  uint32_t size;
  std::string bytes;
  std::string raw;  // the raw deflate stream of its IDAT chunks
  size_t filtered = 0;
  REALstring string = nullptr;
};

// RatioTables and SizeTable spell these names out again to look values up. A new order or
// separator here would turn their cells into dashes without any error.
std::string Name(const char* operation, const std::string& image, const char* side) {
  return std::string(operation) + "/" + image + "/" + side;
}

// Reads PNG's big-endian numbers: 00 00 01 02 gives 258. The unsigned cast keeps bytes above 127
// from being sign-extended. The caller must know that four bytes exist at this offset; the chunk
// walks below test for twelve.
uint32_t GetU32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The inherent work of a CgBI conversion: the raw stream inflated and
// deflated again at level 8 with the zlib wrapper, in 256 KiB pieces.
bool Recompress(const std::string& raw, size_t filtered) {
  // Zeroed streams make zlib use its own allocator. The negative window bits announce a stream
  // with no zlib header or checksum, with a window of up to 32 KiB; deflateInit on the other side
  // writes both.
  z_stream in{}, out{};
  if (inflateInit2(&in, -15) != Z_OK) return false;
  if (deflateInit(&out, 8) != Z_OK) {
    inflateEnd(&in);
    return false;
  }
  std::vector<unsigned char> piece(256 * 1024);
  // Room for the whole result at once, provided filtered is no less than the inflated length. The
  // loop relies on it: the output pointer is never reset, and deflate can take each piece in full.
  std::vector<unsigned char> result(deflateBound(&out, uLong(filtered)));
  in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  in.avail_in = uInt(raw.size());
  out.next_out = result.data();
  out.avail_out = uInt(result.size());
  int rc;
  do {
    in.next_out = piece.data();
    in.avail_out = uInt(piece.size());
    rc = inflate(&in, Z_NO_FLUSH);
    // Passes on just the part inflate filled, which in the last round is usually less than 256
    // KiB. deflate has to consume it now, because the next round overwrites piece.
    out.next_in = piece.data();
    out.avail_in = uInt(piece.size() - in.avail_out);
    deflate(&out, Z_NO_FLUSH);
  } while (rc == Z_OK);
  // A cut-off stream leaves the loop with Z_BUF_ERROR, a damaged one with Z_DATA_ERROR, and both
  // give false. On a good end, Z_FINISH writes out what deflate still holds plus the checksum;
  // without it the work measured would be incomplete.
  bool ok = rc == Z_STREAM_END && deflate(&out, Z_FINISH) == Z_STREAM_END;
  inflateEnd(&in);
  deflateEnd(&out);
  return ok;
}

// Walks the chunks from offset 8, just after the PNG signature, and joins the IDAT contents in
// file order. The stream may be split at any byte, so the pieces mean something only when joined.
// Checksums are not looked at.
std::string RawStream(const std::string& cgbi) {
  std::string raw;
  for (size_t at = 8; at + 12 <= cgbi.size();) {
    uint32_t length = GetU32(cgbi, at);
    if (cgbi.compare(at + 4, 4, "IDAT") == 0) raw += cgbi.substr(at + 8, length);
    // The 12 covers length, type and checksum: 13 data bytes at offset 8 put the next chunk at 33.
    // Widening first matters where size_t has 64 bits: in 32 bits a length of 0xFFFFFFF4 plus 12
    // would be 0, and the walk would stand still.
    at += size_t(length) + 12;
  }
  return raw;
}

// The whole zlib stream of the IDAT chunks, inflated ("" when damaged).
std::string ImageData(const std::string& png) {
  std::string stream;
  // The same walk as in RawStream, but the joined stream here keeps its zlib wrapper, hence the
  // plain inflateInit below.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = GetU32(png, at);
    if (png.compare(at + 4, 4, "IDAT") == 0) stream += png.substr(at + 8, length);
    at += size_t(length) + 12;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return "";
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = uInt(stream.size());
  std::string out;
  unsigned char piece[65536];
  int rc;
  do {
    zs.next_out = piece;
    zs.avail_out = sizeof piece;
    rc = inflate(&zs, Z_NO_FLUSH);
    // Appended before the result is tested, since the call that returns Z_STREAM_END can deliver
    // bytes too.
    out.append(reinterpret_cast<char*>(piece), sizeof piece - zs.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  // zlib reports Z_STREAM_END only after the checksum has matched, so a non-empty result is the
  // complete data. SamePng counts on "" for failure and refuses it; otherwise two damaged files
  // would compare equal.
  return rc == Z_STREAM_END ? out : "";
}

// libpng's file, or the same file with the image data compressed on
// several threads: every chunk but IDAT the same, and the same filtered rows.
bool SamePng(const std::string& ours, const std::string& libpng) {
  // Identical bytes settle it without inflating anything. The slower comparison below is for files
  // whose compressed data differs.
  if (ours == libpng) return true;
  size_t a = ours.find("IDAT"), b = libpng.find("IDAT");
  size_t ra = ours.rfind("IEND"), rb = libpng.rfind("IEND");
  if (a == std::string::npos || b == std::string::npos || a != b || ra == std::string::npos ||
      rb == std::string::npos)
    return false;
  // The text before the first "IDAT" ends with that chunk's four length bytes, so header chunks
  // and the first IDAT length must both agree.
  if (ours.compare(0, a, libpng, 0, b) != 0) return false;
  // Stepping back 4 takes in the length field of IEND, and the comparison runs to the end of the
  // file, so extra bytes after IEND count as a difference.
  if (ours.compare(ra - 4, std::string::npos, libpng, rb - 4, std::string::npos) != 0) return false;
  // Inflated data still has a filter byte in front of each row. Another compression result passes
  // here, another filter choice does not, even if the pixels are the same.
  std::string data = ImageData(ours);
  return !data.empty() && data == ImageData(libpng);
}

// Ends the whole setup by exception; main prints the message and returns 1. The message is built
// even when the condition holds, so this belongs in the checks and not inside a timed case.
void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("check failed: " + what);
}

// Counts bytes, not pixels: one pixel wrong in three channels adds 3. Both buffers must hold n
// bytes.
size_t Differences(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t d = 0;
  for (size_t i = 0; i < n; ++i) d += a[i] != b[i];
  return d;
}

}  // namespace

// Created by MakeCases, deleted by FreeData. The cases point into photo, decode, encode, cgbi and
// the block vectors, so none of these may grow or be reordered after the cases are made.
struct Data {
  uint32_t size = 0;
  Photo photo;
  std::vector<DecodeInput> decode;
  std::vector<EncodeInput> encode;
  std::vector<CgbiInput> cgbi;
  std::vector<REALmemoryBlock> blocks;  // one per image row, for ReadRow(mem)
  std::vector<uint8_t> into;            // libpng's buffer, to check the rows against
  std::vector<uint8_t*> blockBytes;     // the blocks' bytes: libpng's rows when timed
  // Keys are "decode/IMAGE", "encode/IMAGE/SIDE" and "cgbi/SIZE". For decode and cgbi the value is
  // the size of the input file.
  std::map<std::string, size_t> outputBytes;
};

// A failed Require throws, so the caller gets either a list in which the required checks have
// passed or no list. The lambdas take pointers and handles by value because the locals here are
// gone when they run; just plugin and host, which outlive this call, go in by reference.
std::vector<Case> MakeCases(Plugin& plugin, uint32_t size, Data** out) {
  standin::Host& host = plugin.host();
  auto* d = new Data;
  *out = d;
  d->size = size;
  d->photo = MakePhoto(size, size);
  const Photo& photo = d->photo;
  const size_t pixels = size_t(size) * size;
  std::vector<Case> cases;

  // ---- Decoding
  for (uint32_t y = 0; y < size; ++y) d->blocks.push_back(host.NewMemoryBlock(RBInteger(size) * 4));
  d->into.resize(pixels * 4);
  // Kept in row order, since LibpngDecodeRows uses this vector directly as libpng's list of rows.
  for (REALmemoryBlock block : d->blocks) d->blockBytes.push_back(host.BlockBytes(block));
  for (ImageKind kind : kAllKinds) {
    DecodeInput input{kind, EncodeKind(photo, kind)};
    input.string = host.NewString(input.png, kEncodingNone);
    d->decode.push_back(std::move(input));
  }
  for (const DecodeInput& input : d->decode) {
    const std::string image = KindName(input.kind);
    // The vector is complete by now, so this address stays valid after the loop, and the lambdas
    // can share the file instead of copying it.
    const std::string* png = &input.png;
    REALstring string = input.string;
    d->outputBytes["decode/" + image] = png->size();

    // Both sides decode the same pixels.
    DecodedSize s;
    // Two references are needed: PNGStringToPNGPictureZUX is held to libpng with gamma correction,
    // ReadRow(mem) further down to libpng without it. Swapping the two modes would make the
    // comparison fail wherever the correction changes a pixel.
    uint8_t* reference = LibpngDecode(*png, Gamma::FileGamma, nullptr, &s);
    Require(reference && s.width == size && s.height == size, image + ": libpng decodes");
    REALobject loaded = plugin.LoadPicture(string);
    Require(loaded != nullptr, image + ": PNGStringToPNGPictureZUX decodes");
    std::vector<uint8_t> mine = plugin.PicturePixels(loaded);
    host.Release(loaded);
    Require(mine.size() == pixels * 4 && Differences(mine.data(), reference, mine.size()) == 0,
            image + ": PNGStringToPNGPictureZUX gives libpng's pixels");
    Require(plugin.ReadRows(string, d->blocks), image + ": ReadRow(mem) reads every row");
    // A non-null buffer makes LibpngDecode write there and allocate no image. The rows are then
    // compared one by one, as each block is a separate piece of memory.
    Require(LibpngDecode(*png, Gamma::Off, d->into.data(), &s) != nullptr, image + ": libpng into a buffer");
    for (uint32_t y = 0; y < size; ++y)
      Require(
          std::memcmp(host.BlockBytes(d->blocks[y]), &d->into[size_t(y) * size * 4], size_t(size) * 4) == 0,
          image + ": ReadRow(mem) gives libpng's rows");
    uint8_t* other = SpngDecode(*png, &s);
    Require(other != nullptr, image + ": libspng decodes");
    // Printed but not fatal: SpngDecode asks for no gamma correction, while this reference was
    // made with it, so differing bytes do not mean a failed decode. Just a null result stops the
    // run.
    if (size_t n = Differences(other, reference, pixels * 4))
      fprintf(stderr, "note: libspng differs from libpng in %zu bytes of %s\n", n, image.c_str());
    free(other);
    other = StbDecode(*png, &s);
    Require(other != nullptr, image + ": stb_image decodes");
    if (size_t n = Differences(other, reference, pixels * 4))
      fprintf(stderr, "note: stb_image differs from libpng in %zu bytes of %s\n", n, image.c_str());
    StbFree(other);
    free(reference);

    Data* data = d;
    // Allocation and release are part of the measured call, matching the oneshot case, which also
    // releases its picture.
    cases.push_back({Name("decode", image, "libpng"), [png] {
                       DecodedSize z;
                       uint8_t* p = LibpngDecode(*png, Gamma::FileGamma, nullptr, &z);
                       free(p);
                       return p != nullptr;
                     }});
    cases.push_back({Name("decode", image, "oneshot"), [&plugin, &host, string] {
                       REALobject o = plugin.LoadPicture(string);
                       if (o) host.Release(o);
                       return o != nullptr;
                     }});
    // The host's part of the one-call load: the new pictures it makes.
    const int pictures = input.kind == ImageKind::RGBA ? 2 : 1;
    cases.push_back({Name("decode", image, "newpicture"), [&host, pictures, size] {
                       // The lookup by name is inside the call and counts with it. The cast has to
                       // match the host function's real signature, as nothing checks it.
                       // RatioTables subtracts this case from oneshot.
                       auto newPicture = reinterpret_cast<REALpicture (*)(RBInteger, RBInteger, RBInteger)>(
                           standin::Host::Resolver()("newPicture"));
                       bool ok = true;
                       for (int i = 0; i < pictures; ++i) {
                         REALpicture p = newPicture(size, size, 32);
                         ok = ok && p;
                         if (p) host.Release(p);
                       }
                       return ok;
                     }});
    // Into the very blocks ReadRow(mem) fills: the same memory on both sides.
    cases.push_back({Name("decode", image, "libpng_into"), [png, data] {
                       DecodedSize z;
                       return LibpngDecodeRows(*png, Gamma::Off, data->blockBytes.data(), &z);
                     }});
    cases.push_back({Name("decode", image, "rows"),
                     [&plugin, string, data] { return plugin.ReadRows(string, data->blocks); }});
    cases.push_back({Name("decode", image, "spng"), [png] {
                       DecodedSize z;
                       uint8_t* p = SpngDecode(*png, &z);
                       free(p);
                       return p != nullptr;
                     }});
    cases.push_back({Name("decode", image, "stb"), [png] {
                       DecodedSize z;
                       uint8_t* p = StbDecode(*png, &z);
                       StbFree(p);
                       return p != nullptr;
                     }});
  }

  // ---- Encoding: the same rows on both sides, with the writer's settings
  // (libpng's filter choice and level, gAMA for a 1.8 display).
  REALpicture picture = plugin.NewPicture(size, size, photo.rgb.data());
  REALpicture mask = plugin.NewMask(size, size, photo.alpha.data());
  std::vector<uint8_t> paletteRgb = PalettePixels(photo);
  REALpicture palettePicture = plugin.NewPicture(size, size, paletteRgb.data());
  // Packs each R G B triple into one number, red highest: 18, 52, 86 becomes 0x123456. The loop
  // reads 768 bytes, so the palette must have all 256 entries.
  std::vector<RBColor> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[i] = (RBColor(photo.palette[3 * i]) << 16) | (RBColor(photo.palette[3 * i + 1]) << 8) |
                photo.palette[3 * i + 2];
  REALarray paletteArray = host.NewColorArray(colors);
  // Collects one input for both sides. The settings point at the palette inside Data rather than
  // at a copy, so they are valid for as long as Data is. With 3 bytes a pixel, a 2048 pixel row
  // takes 6144 bytes.
  auto add = [&](const char* name, int type, bool interlace, std::vector<uint8_t> rows, size_t bpp,
                 REALpicture pic, REALpicture msk, bool oneCall, bool stb) {
    EncodeInput e;
    e.name = name;
    e.settings.width = e.settings.height = size;
    e.settings.colorType = type;
    e.settings.interlace = interlace;
    e.settings.palette = type == 3 ? &photo.palette : nullptr;
    e.rows = std::move(rows);
    e.rowBytes = size_t(size) * bpp;
    e.picture = pic;
    e.mask = msk;
    e.palette = type == 3 ? paletteArray : nullptr;
    e.oneCall = oneCall;
    e.stb = stb;
    d->encode.push_back(std::move(e));
  };
  // The numbers are PNG's color types: 2 RGB, 6 RGBA, 3 palette, 0 gray. For palette and gray the
  // plugin still gets an RGB picture while libpng gets finished index or gray rows, so those
  // checks also cover the plugin's conversion.
  add("rgb", 2, false, photo.rgb, 3, picture, nullptr, true, true);
  add("rgba", 6, false, RgbaPixels(photo), 4, picture, mask, true, true);
  add("palette", 3, false, photo.index, 1, palettePicture, nullptr, false, false);
  add("gray", 0, false, photo.gray, 1, picture, nullptr, false, true);
  add("interlaced", 2, true, photo.rgb, 3, picture, nullptr, true, false);
  for (const EncodeInput& e : d->encode) {
    const EncodeInput* in = &e;
    // The plugin's PNG is libpng's: the same rows, the same settings, the
    // same bytes (on several threads the same chunks and filtered rows).
    std::string reference = LibpngEncode(e.settings, e.rows.data(), e.rowBytes);
    Require(!reference.empty(), e.name + ": libpng encodes");
    d->outputBytes["encode/" + e.name + "/libpng"] = reference.size();
    REALstring png =
        plugin.WriterToString(e.settings.colorType, e.picture, e.mask, e.palette, e.settings.interlace);
    Require(png && SamePng(host.Bytes(png), reference), e.name + ": PNGWriterZUX writes libpng's file");
    host.Release(png);
    if (e.oneCall) {
      png = plugin.PictureToString(e.picture, e.mask, e.settings.interlace);
      Require(png && SamePng(host.Bytes(png), reference),
              e.name + ": PictureToPNGStringZUX writes libpng's file");
      host.Release(png);
    }
    std::string other = SpngEncode(e.settings, e.rows.data(), e.rowBytes);
    // libspng may refuse an image without ending the run. It then gets neither a size nor a case,
    // and the tables show a dash.
    bool spng = !other.empty();
    if (spng)
      d->outputBytes["encode/" + e.name + "/spng"] = other.size();
    else
      fprintf(stderr, "note: libspng does not encode %s\n", e.name.c_str());
    if (e.stb) {
      other = StbEncode(e.settings, e.rows.data(), e.rowBytes);
      Require(!other.empty(), e.name + ": stb_image_write encodes");
      d->outputBytes["encode/" + e.name + "/stb"] = other.size();
    }

    cases.push_back({Name("encode", e.name, "libpng"),
                     [in] { return !LibpngEncode(in->settings, in->rows.data(), in->rowBytes).empty(); }});
    if (e.oneCall) {
      cases.push_back({Name("encode", e.name, "oneshot"), [&plugin, &host, in] {
                         REALstring s = plugin.PictureToString(in->picture, in->mask, in->settings.interlace);
                         if (s) host.Release(s);
                         return s != nullptr;
                       }});
    }
    cases.push_back({Name("encode", e.name, "writer"), [&plugin, &host, in] {
                       REALstring s = plugin.WriterToString(in->settings.colorType, in->picture, in->mask,
                                                            in->palette, in->settings.interlace);
                       if (s) host.Release(s);
                       return s != nullptr;
                     }});
    if (spng) {
      cases.push_back({Name("encode", e.name, "spng"),
                       [in] { return !SpngEncode(in->settings, in->rows.data(), in->rowBytes).empty(); }});
    }
    if (e.stb) {
      cases.push_back({Name("encode", e.name, "stb"),
                       [in] { return !StbEncode(in->settings, in->rows.data(), in->rowBytes).empty(); }});
    }
  }

  // ---- CgBI conversion of RGBA images of growing size.
  for (uint32_t side = 512; side <= size; side *= 2) {
    // Sides double from 512: a size of 2048 gives 512, 1024 and 2048, a size of 1500 stops at
    // 1024. RatioTables runs the same loop to find the names, so the two must change together.
    CgbiInput c;
    c.size = side;
    // The full-size photo is reused instead of made again. small has to be a named local because p
    // may refer to it until the file is encoded.
    Photo small = side == size ? Photo{} : MakePhoto(side, side, side);
    const Photo& p = side == size ? photo : small;
    c.bytes = MakeCgBI(EncodeKind(p, ImageKind::RGBA));
    c.raw = RawStream(c.bytes);
    // One filter byte and four bytes a pixel for each row: 512 * (512 * 4 + 1) = 1,049,088.
    // Recompress sizes its output from this.
    c.filtered = size_t(side) * (size_t(side) * 4 + 1);
    c.string = host.NewString(c.bytes, kEncodingNone);
    d->cgbi.push_back(std::move(c));
  }
  for (const CgbiInput& c : d->cgbi) {
    const std::string image = std::to_string(c.size);
    Require(plugin.OpenSpecialData(c.string), image + ": OpenSpecialData converts");
    Require(Recompress(c.raw, c.filtered), image + ": zlib recompresses");
    d->outputBytes["cgbi/" + image] = c.bytes.size();
    REALstring string = c.string;
    const CgbiInput* in = &c;
    cases.push_back({Name("cgbi", image, "zlib"), [in] { return Recompress(in->raw, in->filtered); }});
    cases.push_back(
        {Name("cgbi", image, "open"), [&plugin, string] { return plugin.OpenSpecialData(string); }});
  }
  return cases;
}

// Needs a non-null d and a live plugin, whose host takes the objects back. The cases hold pointers
// into d and must not run afterwards. main calls this before plugin.Finish().
void FreeData(Plugin& plugin, Data* d) {
  standin::Host& host = plugin.host();
  for (DecodeInput& input : d->decode) host.Release(input.string);
  for (REALmemoryBlock block : d->blocks) host.Release(block);
  for (CgbiInput& c : d->cgbi) host.Release(c.string);
  // The rgb, rgba, gray and interlaced inputs hold the same picture, which was created once and so
  // may be released once. Handles already released are remembered here, and null masks or palettes
  // are skipped.
  std::vector<REALobject> done;
  for (EncodeInput& e : d->encode) {
    for (REALobject o : {e.picture, e.mask, e.palette}) {
      bool seen = false;
      for (REALobject x : done) seen = seen || x == o;
      if (o && !seen) {
        host.Release(o);
        done.push_back(o);
      }
    }
  }
  delete d;
}

std::string SizeTable(const Data* d) {
  // Rounds to the nearest KiB: 1500 bytes show as 1, 1536 as 2. A key that was not recorded
  // becomes a dash, as for stb_image_write on palette.
  auto get = [d](const std::string& name) {
    auto it = d->outputBytes.find(name);
    return it == d->outputBytes.end() ? std::string("–") : std::to_string((it->second + 512) / 1024);
  };
  std::string out = "PNG sizes, KiB: the decoded files, and what each encoder wrote\n\n";
  out +=
      "| image | decoded file | libpng (= plugin) | libspng | stb_image_write |\n|---|---:|---:|---:|---:|\n";
  // Covers decode and encode images in one list. gray16 is not among the encode inputs, so its
  // three encoder columns are dashes.
  for (const char* image : {"rgb", "rgba", "palette", "gray16", "gray", "interlaced"}) {
    std::string e = std::string("encode/") + image + "/";
    out += std::string("| ") + image + " | " + get(std::string("decode/") + image) + " | " +
           get(e + "libpng") + " | " + get(e + "spng") + " | " + get(e + "stb") + " |\n";
  }
  out += "\nCgBI inputs, KiB:";
  for (const CgbiInput& c : d->cgbi)
    out += " " + std::to_string(c.size) + "² " + get("cgbi/" + std::to_string(c.size));
  return out + "\n";
}

namespace {

// Lookups that tolerate gaps: cases left out by --cases or not offered for an image give a dash.
// It keeps a reference, so the map must outlive it.
class Table {
 public:
  explicit Table(const std::map<std::string, double>& values) : values_(values) {}
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // Throws when the name is missing, so test with Has first, as the callers here do.
  double Get(const std::string& name) const { return values_.at(name); }
  std::string Value(const std::string& name) const {
    if (!Has(name)) return "–";
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.2f", Get(name));
    return buffer;
  }
  std::string Ratio(const std::string& top, const std::string& bottom) const {
    // A zero or negative divisor gives a dash too, not infinity. The ratio uses the full values,
    // not the rounded ones in the other columns: 12.5 over 10 prints 1.250.
    if (!Has(top) || !Has(bottom) || Get(bottom) <= 0) return "–";
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.3f", Get(top) / Get(bottom));
    return buffer;
  }

 private:
  const std::map<std::string, double>& values_;
};

}  // namespace

std::string RatioTables(const std::vector<std::pair<std::string, double>>& list, const char* unit,
                        uint32_t size) {
  std::map<std::string, double> values(list.begin(), list.end());
  Table t(values);
  std::string out;
  char line[512];
  const std::string side = std::to_string(size);
  out += "Decode, " + side + " x " + side + ", plugin against raw libpng (" + unit +
         "; ratio = plugin / the libpng column before it)\n\n";
  out +=
      "| image | libpng, new buffer | PNGStringToPNGPictureZUX | ratio | of which the host's newPicture | "
      "ratio without it | libpng, into the same blocks | ReadRow(mem) | ratio |\n";
  out += "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (ImageKind kind : kAllKinds) {
    std::string p = std::string("decode/") + KindName(kind) + "/";
    std::string without = "–";
    // Takes the host's share out of the plugin's time: oneshot 12, newpicture 2 and libpng 10 give
    // 1.000, where the plain ratio is 1.200. With one of the three missing the dash stays.
    if (t.Has(p + "oneshot") && t.Has(p + "newpicture") && t.Has(p + "libpng")) {
      snprintf(line, sizeof line, "%.3f",
               (t.Get(p + "oneshot") - t.Get(p + "newpicture")) / t.Get(p + "libpng"));
      // Copied out now because the next snprintf writes the whole row into the same buffer.
      without = line;
    }
    snprintf(line, sizeof line, "| %s | %s | %s | **%s** | %s | %s | %s | %s | **%s** |\n", KindName(kind),
             t.Value(p + "libpng").c_str(), t.Value(p + "oneshot").c_str(),
             t.Ratio(p + "oneshot", p + "libpng").c_str(), t.Value(p + "newpicture").c_str(), without.c_str(),
             t.Value(p + "libpng_into").c_str(), t.Value(p + "rows").c_str(),
             t.Ratio(p + "rows", p + "libpng_into").c_str());
    out += line;
  }
  out += "\nDecode, " + side + " x " + side + ", other libraries to RGBA8 (" + unit + ")\n\n";
  out +=
      "| image | libpng, new buffer | libspng | / libpng | stb_image | / libpng "
      "|\n|---|---:|---:|---:|---:|---:|\n";
  for (ImageKind kind : kAllKinds) {
    std::string p = std::string("decode/") + KindName(kind) + "/";
    snprintf(line, sizeof line, "| %s | %s | %s | %s | %s | %s |\n", KindName(kind),
             t.Value(p + "libpng").c_str(), t.Value(p + "spng").c_str(),
             t.Ratio(p + "spng", p + "libpng").c_str(), t.Value(p + "stb").c_str(),
             t.Ratio(p + "stb", p + "libpng").c_str());
    out += line;
  }
  // These must be the names given to add in MakeCases; an image added there appears in the encode
  // tables once it is listed here too.
  const char* encoded[] = {"rgb", "rgba", "palette", "gray", "interlaced"};
  out += "\nEncode, " + side + " x " + side +
         ", plugin against raw libpng on the same rows with the same settings (" + unit +
         "; ratio = plugin / libpng)\n\n";
  out +=
      "| image | libpng | PictureToPNGStringZUX | ratio | PNGWriterZUX | ratio "
      "|\n|---|---:|---:|---:|---:|---:|\n";
  for (const char* image : encoded) {
    std::string p = std::string("encode/") + image + "/";
    snprintf(line, sizeof line, "| %s | %s | %s | **%s** | %s | **%s** |\n", image,
             t.Value(p + "libpng").c_str(), t.Value(p + "oneshot").c_str(),
             t.Ratio(p + "oneshot", p + "libpng").c_str(), t.Value(p + "writer").c_str(),
             t.Ratio(p + "writer", p + "libpng").c_str());
    out += line;
  }
  out += "\nEncode, " + side + " x " + side + ", other libraries (" + unit + ")\n\n";
  out +=
      "| image | libpng | libspng | / libpng | stb_image_write | / libpng "
      "|\n|---|---:|---:|---:|---:|---:|\n";
  for (const char* image : encoded) {
    std::string p = std::string("encode/") + image + "/";
    snprintf(line, sizeof line, "| %s | %s | %s | %s | %s | %s |\n", image, t.Value(p + "libpng").c_str(),
             t.Value(p + "spng").c_str(), t.Ratio(p + "spng", p + "libpng").c_str(),
             t.Value(p + "stb").c_str(), t.Ratio(p + "stb", p + "libpng").c_str());
    out += line;
  }
  out += std::string("\nCgBI conversion, RGBA (") + unit +
         "; ratio = OpenSpecialData / zlib inflate + deflate alone)\n\n";
  out += "| image | zlib recompression | OpenSpecialData | ratio |\n|---|---:|---:|---:|\n";
  // The same doubling as in MakeCases, so there is one row for each converted size.
  for (uint32_t s = 512; s <= size; s *= 2) {
    std::string p = "cgbi/" + std::to_string(s) + "/";
    snprintf(line, sizeof line, "| %u x %u | %s | %s | %s |\n", s, s, t.Value(p + "zlib").c_str(),
             t.Value(p + "open").c_str(), t.Ratio(p + "open", p + "zlib").c_str());
    out += line;
  }
  return out;
}

}  // namespace bench
