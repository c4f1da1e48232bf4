// A PNGReaderZUX driven by the input: how the source is opened, the options
// of ApplyOptions, whether pictures or rows are read and with which memory
// blocks, and a program that overwrites the header properties in between.
// Layout: flags, gamma, screen gamma, block size, property tamper, data.
#include "harness.h"
#include "pngzux/declarations.h"

namespace {

constexpr auto& kOpenData = pngzux::reader::kOpenData;
constexpr auto& kOpenFile = pngzux::reader::kOpenFile;
constexpr auto& kOpen = pngzux::reader::kOpen;
constexpr auto& kApplyOptions = pngzux::reader::kApplyOptions;
constexpr auto& kReadPicture = pngzux::reader::kReadPicture;
constexpr auto& kCombine = pngzux::reader::kCombine;
constexpr auto& kRowBytes = pngzux::reader::kRowBytes;
// The local names are crossed with the library's: kReadRow is the form that returns a new block
// for the row, kReadRowMem the one that fills the caller's block.
constexpr auto& kReadRow = pngzux::reader::kReadRowNew;
constexpr auto& kReadRowMem = pngzux::reader::kReadRow;
constexpr auto& kReadMaskOnly = pngzux::reader::kReadRowMaskOnly;
constexpr auto& kReadAlphaOnly = pngzux::reader::kReadRowAlphaOnly;
constexpr auto& kICC = pngzux::reader::kReadICCProfile;
constexpr auto& kSRGB = pngzux::reader::kReadsRGBTag;

// Enough calls for any image the rows of the corpus hold, bounded in time.
constexpr RBInteger kMostRowCalls = 4096;

// Called before and after the pixels are read, so the calls meet the reader in both states. The
// strings that come back belong to this function and must be released, or Check() reports them as
// leaked.
void ReadMetadata(REALobject reader) {
  standin::Host& host = fuzz::Host();
  REALstring name = nullptr, profile = nullptr;
  RBInteger compression = -1, intent = -1;
  fuzz::CallIf<bool>(reader, kICC, false, &name, &compression, &profile);
  if (name) host.Release(name);
  if (profile) host.Release(profile);
  fuzz::CallIf<bool>(reader, kSRGB, false, &intent);
  namespace r = pngzux::reader;
  RBInteger x = 0, y = 0, unit = 0;
  fuzz::CallIf<bool>(reader, r::kReadResolution, false, &x, &y, &unit);
  fuzz::CallIf<double>(reader, r::kFileGamma, 0.0);
  RBColor background = 0;
  fuzz::CallIf<bool>(reader, r::kReadBackground, false, &background);
  RBInteger primaries = 0, transfer = 0, matrix = 0;
  bool fullRange = false;
  fuzz::CallIf<bool>(reader, r::kReadCICP, false, &primaries, &transfer, &matrix, &fullRange);
  double m[10] = {};
  fuzz::CallIf<bool>(reader, r::kReadMasteringDisplay, false, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6],
                     &m[7], &m[8], &m[9]);
  fuzz::CallIf<bool>(reader, r::kReadContentLightLevel, false, &m[0], &m[1]);
  for (const auto* chunk : {&r::kReadExif, &r::kReadTime}) {
    REALstring value = fuzz::CallIf<REALstring>(reader, *chunk, nullptr);
    if (value) host.Release(value);
  }
  // One past the end and before the start as well: both give nil.
  const RBInteger texts = fuzz::CallIf<RBInteger>(reader, r::kTextCount, 0);
  if (texts < 0) fuzz::Fail("TextCount is negative");
  // With two texts, i runs -1, 0, 1, 2, and the first and last must give nil. With 64 or more the
  // loop ends at 63, so the index past the end is not tried.
  for (RBInteger i = -1; i <= texts && i < 64; ++i) {
    for (const auto* part : {&r::kTextKey, &r::kTextValue, &r::kTextLanguage}) {
      REALstring value = fuzz::CallIf<REALstring>(reader, *part, nullptr, i);
      if (value && (i < 0 || i == texts)) fuzz::Fail("a text past the end");
      if (value) host.Release(value);
    }
  }
}

// how is 0 for a new block from each call, 1 for whole rows into one reused block, 2 for the mask
// only, and 3 to rotate through the whole, mask and alpha calls (i = 0, 1, 2 give cases 1, 2, 3).
// Width and Height may have been overwritten by now.
void ReadRows(REALobject reader, int how, RBInteger blockSize) {
  standin::Host& host = fuzz::Host();
  RBInteger rowBytes = fuzz::CallIf<RBInteger>(reader, kRowBytes, 0);
  RBInteger width = host.GetInteger(reader, "Width");
  if (rowBytes < 0) fuzz::Fail("RowBytes is negative");
  // Two calls more than Height times Interlacing, to go on past the last row: 8 and 7 give 58. A
  // tampered Height of -1 with Interlacing 1 gives 1, which is below 2 and so becomes
  // kMostRowCalls, as does a huge product.
  RBInteger calls = host.GetInteger(reader, "Height") * host.GetInteger(reader, "Interlacing") + 2;
  if (calls < 2 || calls > kMostRowCalls) calls = kMostRowCalls;
  // A negative blockSize is relative to RowBytes: -1 with 12 bytes a row makes an 11-byte block.
  // RowBytes may be 0, so the sum is raised to 0 before it becomes a size.
  RBInteger size = blockSize < 0 ? rowBytes + blockSize : blockSize;
  if (size < 0) size = 0;
  if (size > (RBInteger(1) << 20)) size = RBInteger(1) << 20;
  REALmemoryBlock block = how == 0 ? nullptr : host.NewMemoryBlock(size);
  for (RBInteger i = 0; i < calls; ++i) {
    bool more = true;
    switch (how == 3 ? int(i % 3) + 1 : how) {
      case 0: {
        REALmemoryBlock row = fuzz::CallIf<REALmemoryBlock>(reader, kReadRow, nullptr);
        if (row) {
          if (host.BlockSize(row) != rowBytes) fuzz::Fail("ReadRow block differs from RowBytes");
          host.Release(row);
        } else {
          more = false;
        }
        break;
      }
      case 1: more = fuzz::CallIf<bool>(reader, kReadRowMem, false, block); break;
      case 2: more = fuzz::CallIf<bool>(reader, kReadMaskOnly, false, block); break;
      case 3: more = fuzz::CallIf<bool>(reader, kReadAlphaOnly, false, block); break;
    }
    // A failure of the first call does not end the loop, so a reader that has just refused a row
    // is asked again. With a Width of zero or less the loop runs through all its calls.
    if (!more && i > 0 && width > 0) break;
  }
  if (block) host.Release(block);
}

// The frames composited, at most kMostFrames of them: each costs a canvas,
// which the image data bound (the default image must be whole), so the
// work stays bounded by the input.
constexpr RBInteger kMostFrames = 64;

void ReadFrames(REALobject reader) {
  standin::Host& host = fuzz::Host();
  namespace r = pngzux::reader;
  const RBInteger frames = fuzz::CallIf<RBInteger>(reader, r::kFrameCount, 0);
  if (frames < 0) fuzz::Fail("FrameCount is negative");
  fuzz::CallIf<RBInteger>(reader, r::kPlayCount, 0);
  fuzz::CallIf<bool>(reader, r::kDefaultImageIsFrame, false);
  // With three frames, i runs 0 to 3 and the fourth ReadFrame must fail; with none, the first
  // must. From 64 frames on, the cap ends the loop before the read past the end.
  for (RBInteger i = 0; i <= frames && i < kMostFrames; ++i) {
    const bool read = fuzz::CallIf<bool>(reader, r::kReadFrame, false);
    if (read && i == frames) fuzz::Fail("a frame past FrameCount");
    RBInteger v[8] = {};
    const bool control = fuzz::CallIf<bool>(reader, r::kReadFrameControl, false, &v[0], &v[1], &v[2], &v[3],
                                            &v[4], &v[5], &v[6], &v[7]);
    if (read && !control) fuzz::Fail("no frame control after ReadFrame");
    // The canvas is the pictures' size: every frame lies inside it.
    REALpicture pict = host.GetObject(reader, "Pict");
    // Checked against the picture itself, as the tamper byte may have overwritten Width and
    // Height.
    if (read && (!pict || v[0] + v[2] > host.Width(pict) || v[1] + v[3] > host.Height(pict)))
      fuzz::Fail("a frame outside the canvas");
    fuzz::CallIf<double>(reader, r::kFrameDelay, 0.0);
    if (!read) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::Host& host = fuzz::Host();
  fuzz::Input in(data, size);
  // Bits 0 and 1 choose how the source is opened, 4 is AllowDamaged, 8 SwapRB, 0x30 the way of
  // reading, 0x40 events, 0x80 the metadata calls and their limit. make_seeds builds the same
  // layout, so both must change together.
  uint8_t flags = in.Byte();
  double gamma = in.Pick(fuzz::kGammas), screen = in.Pick(fuzz::kGammas);
  static const RBInteger kBlockSizes[] = {-0, -1, -4, 0, 1, 3, 4, 64, 4096, 65536};
  RBInteger blockSize = in.Pick(kBlockSizes);
  uint8_t tamper = in.Byte();
  std::string png = in.Rest();

  REALobject reader = host.NewObject("PNGReaderZUX", /*events=*/flags & 0x40);
  if (!reader) fuzz::Fail("no PNGReaderZUX");
  host.SetBoolean(reader, "AllowDamaged", flags & 4);
  host.SetBoolean(reader, "SwapRB", flags & 8);
  host.Set(reader, pngzux::reader::kKeep16Bit, (tamper & 0x08) != 0);
  if (tamper & 0x04) host.Set(reader, pngzux::reader::kMaxChunkBytes, RBInteger(256));
  if (flags & 0x80) host.Set(reader, pngzux::reader::kMaxMetadataBytes, RBInteger(1024));

  REALstring s = host.NewString(png, kEncodingNone);
  REALfolderItem file = nullptr;
  // file stays nil when the scratch file cannot be written, and the open calls are then made with
  // nil.
  if ((flags & 3) != 0 && fuzz::WriteScratch(png)) file = host.NewFolderItem(fuzz::ScratchPath());
  switch (flags & 3) {
    case 0: fuzz::CallIf<bool>(reader, kOpenData, false, s); break;
    case 1: fuzz::CallIf<bool>(reader, kOpenFile, false, file); break;
    case 2: fuzz::CallIf<bool>(reader, kOpen, false, file, s); break;
    case 3: fuzz::CallIf<bool>(reader, kOpen, false, file, REALstring(nullptr)); break;
  }
  // Reading before the options are applied must fail quietly.
  if (tamper & 0x80) fuzz::CallIf<bool>(reader, kReadPicture, false);

  bool applied = fuzz::CallIf<bool>(reader, kApplyOptions, false, gamma, screen);
  if (applied && (host.GetInteger(reader, "ColorType") != 2 && host.GetInteger(reader, "ColorType") != 6))
    fuzz::Fail("ApplyOptions succeeded with a colour type other than 2 or 6");
  if (tamper & 0x40) fuzz::CallIf<bool>(reader, kApplyOptions, false, gamma, screen);

  // A program may write the header properties; nothing may go past a buffer.
  static const RBInteger kTampered[] = {0, -1, 1, 2, 1 << 16, RBInteger(1) << 30};
  // The index shares its bits with the other switches: tamper 0x11 sets Width from entry 8 % 6 =
  // 2, which is 1, and Height from entry 4, which is 65536.
  if (tamper & 1) host.SetInteger(reader, "Width", kTampered[(tamper >> 1) % 6]);
  if (tamper & 0x10) host.SetInteger(reader, "Height", kTampered[(tamper >> 2) % 6]);

  if (flags & 0x80) ReadMetadata(reader);
  switch ((flags >> 4) & 3) {
    case 0:
      if (tamper & 0x20) {
        ReadFrames(reader);
      } else if (fuzz::CallIf<bool>(reader, kReadPicture, false)) {
        REALpicture combined = fuzz::CallIf<REALpicture>(reader, kCombine, nullptr);
        if (combined) host.Release(combined);
      }
      break;
    // Field values 1 to 3 become how = 0 to 2, and tamper bit 0x20 adds one: field 2 with the bit
    // gives mask-only rows, field 3 with it the rotation.
    default: ReadRows(reader, ((flags >> 4) & 3) - 1 + ((tamper & 0x20) ? 1 : 0), blockSize); break;
  }
  if (flags & 0x80) ReadMetadata(reader);

  // The string and the file are held until the reader is released. All three must go before
  // Check(), which counts a reference still held as a leak.
  host.Release(reader);
  host.Release(s);
  if (file) host.Release(file);
  fuzz::Check(data, size);
  return 0;
}
