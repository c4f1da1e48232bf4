// A PNGWriterZUX driven by the input as a program of up to 64 calls: the
// header properties, the row sources (pictures with and without masks of
// any size, memory-block rows), the metadata calls, the writing steps and
// the destinations, in any order, wrong orders included; WriteRows on one
// thread or several (rows large enough for strips, with or without Adam7).
#include <vector>

#include "harness.h"
#include "pngzux/declarations.h"

namespace {

constexpr auto& kOpen = pngzux::writer::kOpenWriteDestination;
constexpr auto& kSetHeader = pngzux::writer::kSetHeader;
constexpr auto& kSetResolution = pngzux::writer::kSetResolution;
constexpr auto& kSetsRGB = pngzux::writer::kSetsRGB;
constexpr auto& kSetICC = pngzux::writer::kSetICCProfile;
constexpr auto& kSetGamma = pngzux::writer::kSetGamma;
constexpr auto& kWriteRow = pngzux::writer::kWriteRow;
constexpr auto& kFinish = pngzux::writer::kFinish;
constexpr auto& kClose = pngzux::writer::kCloseDestination;
constexpr auto& kWriteInfo = pngzux::writer::kWriteInfo;
constexpr auto& kWriteRows = pngzux::writer::kWriteRows;
constexpr auto& kWriteEnd = pngzux::writer::kWriteEnd;
constexpr auto& kSetPalette = pngzux::writer::kSetPalette;
constexpr auto& kSetAlphas = pngzux::writer::kSetAlphas;
constexpr auto& kSetPaletteData = pngzux::writer::kSetPaletteData;
constexpr auto& kSetAlphaData = pngzux::writer::kSetAlphaData;
constexpr auto& kSetRGB = pngzux::writer::kSetRGBPicture;
constexpr auto& kSetGray = pngzux::writer::kSetGrayPicture;
constexpr auto& kSetRows = pngzux::writer::kSetRows;
constexpr auto& kSetPalettePicture = pngzux::writer::kSetPalettePicture;

// Threads takes WriteRows onto the writer's own threaded path.
const char* const kProperties[] = {
    pngzux::writer::kWidth,    pngzux::writer::kHeight,  pngzux::writer::kType,    pngzux::writer::kBpc,
    pngzux::writer::kRowbytes, pngzux::writer::kThreads, pngzux::writer::kBitDepth};
const RBInteger kValues[] = {
    0, 1, 2, 3, 4, 6, 7, 8, 16, 33, 255, 256, -1, -2, 1 << 16, RBInteger(1) << 30, 0x7FFFFFFF};
const RBInteger kFilters[] = {-1, 0, 1, 2, 3, 4, 5, 8, 16, 248, 255, 256, -100};
const RBInteger kLevels[] = {-1, 0, 1, 6, 9, 10, 100};
const RBInteger kIntents[] = {-1, 0, 1, 2, 3, 4, 100};

// What the program made for this input; all dropped at its end.
class Made {
 public:
  // Releases the objects in the order they were kept, then the strings. The writer under test is
  // kept first, so it goes while the pictures, blocks and arrays it was given are still held.
  ~Made() {
    for (REALobject o : objects_) fuzz::Host().Release(o);
    for (REALstring s : strings_) fuzz::Host().Release(s);
  }
  // Takes over one reference and returns it, so a creating call can be wrapped in place; nil is
  // passed through and not recorded. Strings go to the overload below, which C++ prefers to this
  // template on an exact match.
  template <typename T>
  T Keep(T o) {
    if (o) objects_.push_back(o);
    return o;
  }
  REALstring Keep(REALstring s) {
    if (s) strings_.push_back(s);
    return s;
  }

 private:
  std::vector<REALobject> objects_;
  std::vector<REALstring> strings_;
};

// Draws a width and height of 1 to 40 (a byte of 39 gives 40, 40 gives 1), then fills the picture
// from a seed and a step, so a few bytes describe all its pixels. Grey pictures read no alpha
// byte, so the two kinds use up different amounts of input.
REALpicture NewPicture(fuzz::Input& in, Made& made, bool grey) {
  standin::Host& host = fuzz::Host();
  int w = 1 + in.Byte() % 40, h = 1 + in.Byte() % 40;
  // Some pictures carry an alpha channel of their own.
  bool alpha = !grey && in.Byte() % 4 == 0;
  REALpicture p = made.Keep(host.NewPicture(w, h, 0, alpha));
  if (!p) return nullptr;
  uint8_t seed = in.Byte(), step = in.Byte();
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Wraps at 256: seed 250 and step 4 at x = 2, y = 1 give 261, stored as 5.
      uint8_t v = uint8_t(seed + x * step + y * 3);
      uint8_t* o = &row[size_t(x) * 4];
      o[0] = v, o[1] = grey ? v : uint8_t(v ^ y), o[2] = grey ? v : uint8_t(x), o[3] = uint8_t(v * 7);
    }
    host.WriteRow(p, y, row.data(), 4);
  }
  return p;
}

REALarray NewColors(fuzz::Input& in, Made& made) {
  // An odd first byte takes the next one as the count, up to 255; an even one keeps it below 20.
  // Bytes 3, 200 give 200 colours, bytes 2, 45 give 5.
  std::vector<RBColor> colors(in.Byte() % 2 ? in.Byte() : in.Byte() % 20);
  // 300 is more than a count byte can give, so a length over 255 is tried too.
  if (in.Byte() == 0xFF) colors.resize(300);
  for (RBColor& c : colors) c = RBColor(in.U16()) << 8 | in.Byte();
  return made.Keep(fuzz::Host().NewColorArray(colors));
}

REALarray NewAlphas(fuzz::Input& in, Made& made) {
  // Counted as in NewColors. The table also holds values outside 0 to 255; once the input has run
  // out, each further entry is 0.
  std::vector<RBInteger> alphas(in.Byte() % 2 ? in.Byte() : in.Byte() % 20);
  static const RBInteger kAlphas[] = {0, 1, 127, 255, 256, -1, 1 << 20};
  for (RBInteger& a : alphas) a = in.Pick(kAlphas);
  return made.Keep(fuzz::Host().NewIntegerArray(alphas));
}

REALmemoryBlock NewBlock(fuzz::Input& in, Made& made) {
  static const RBInteger kSizes[] = {0, 1, 3, 4, 12, 40, 120, 160, 1024};
  RBInteger size = in.Pick(kSizes);
  REALmemoryBlock b = made.Keep(fuzz::Host().NewMemoryBlock(size));
  // The seed is read only when there are bytes to fill; they count up from it and wrap, so 254
  // gives 254, 255, 0, 1.
  if (b && size) {
    uint8_t* bytes = fuzz::Host().BlockBytes(b);
    uint8_t seed = in.Byte();
    for (RBInteger i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i);
  }
  return b;
}

REALarray NewRows(fuzz::Input& in, Made& made) {
  std::vector<REALobject> rows(in.Byte() % 48);
  // A zero byte makes a nil row, and the others pick their sizes one by one, so a single array can
  // mix nil, empty, short and long rows. Each block is kept in made, as is the array itself.
  for (REALobject& r : rows) r = in.Byte() == 0 ? nullptr : NewBlock(in, made);
  return made.Keep(fuzz::Host().NewObjectArray(rows));
}

// Rows enough for strips on threads (more than 512 KiB), of noise that does
// not compress: 520 to 775 blocks of 1 KiB.
REALarray NewLargeRows(fuzz::Input& in, Made& made) {
  std::vector<REALobject> rows(520 + in.Byte());
  // The input changes only the low 16 bits, so the state cannot start at zero, a value the
  // xorshift steps below would never leave.
  uint32_t state = 0x9E3779B9u ^ in.U16();
  for (REALobject& r : rows) {
    REALmemoryBlock b = made.Keep(fuzz::Host().NewMemoryBlock(1024));
    if (b) {
      uint8_t* bytes = fuzz::Host().BlockBytes(b);
      for (int i = 0; i < 1024; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = uint8_t(state);
      }
    }
    r = b;
  }
  return made.Keep(fuzz::Host().NewObjectArray(rows));
}

// A length byte, then that many bytes: 0 gives nil, 0xFF a fixed string of 100 characters, and a
// length past the input's end gives what is left (5 with 3 left gives 3).
REALstring NewBytes(fuzz::Input& in, Made& made) {
  uint8_t n = in.Byte();
  if (n == 0) return nullptr;
  return made.Keep(fuzz::Host().NewString(n == 0xFF ? std::string(100, 'n') : in.Take(n), kEncodingNone));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::Host& host = fuzz::Host();
  fuzz::Input in(data, size);
  {
    // Its block ends before Check(), which would count anything still held as a leak.
    Made made;
    REALobject w = made.Keep(host.NewObject("PNGWriterZUX", in.Bool()));
    if (!w) fuzz::Fail("no PNGWriterZUX");
    // An op that begins on the last byte reads zeros for its arguments: a final 0 is an Open with
    // nil.
    for (int op = 0; op < 64 && !in.Empty(); ++op) {
      // Taken modulo 30, so 47 is op 17. make_seeds writes its programs in these numbers;
      // renumbering a case changes what those seeds do.
      switch (in.Byte() % 30) {
        case 0: {
          REALfolderItem file = in.Bool() ? made.Keep(host.NewFolderItem(fuzz::ScratchPath())) : nullptr;
          fuzz::CallIf<bool>(w, kOpen, false, file);
          break;
        }
        case 1: {
          const char* property = in.Pick(kProperties);
          host.SetInteger(w, property, in.Pick(kValues));
          break;
        }
        case 2: {
          bool interlace = in.Bool();
          // Read into locals because C++ does not fix the order in which arguments are evaluated;
          // here the filter byte must come before the level byte.
          RBInteger filter = in.Pick(kFilters);
          fuzz::CallIf<bool>(w, kSetHeader, false, interlace, filter, in.Pick(kLevels));
          break;
        }
        case 3: {
          // Picture and mask each draw their own size, so the two may differ.
          REALpicture p = NewPicture(in, made, false);
          REALpicture mask = in.Bool() ? NewPicture(in, made, true) : nullptr;
          fuzz::CallIf<bool>(w, kSetRGB, false, p, mask);
          break;
        }
        case 4: {
          REALpicture p = NewPicture(in, made, true);
          REALpicture mask = in.Bool() ? NewPicture(in, made, true) : nullptr;
          fuzz::CallIf<bool>(w, kSetGray, false, p, mask);
          break;
        }
        case 5:
          fuzz::CallIf<bool>(w, kSetPalettePicture, false, in.Bool() ? NewPicture(in, made, false) : nullptr);
          break;
        case 6: fuzz::CallIf<bool>(w, kSetRows, false, in.Byte() ? NewRows(in, made) : nullptr); break;
        case 7:
          fuzz::CallIf<bool>(w, kSetPaletteData, false, in.Byte() ? NewColors(in, made) : nullptr);
          break;
        case 8: {
          REALarray alphas = in.Byte() ? NewAlphas(in, made) : nullptr;
          REALarray colors = in.Byte() ? NewColors(in, made) : nullptr;
          fuzz::CallIf<bool>(w, kSetAlphaData, false, alphas, colors);
          break;
        }
        case 9: fuzz::CallIf<bool>(w, kSetPalette, false); break;
        case 10: fuzz::CallIf<bool>(w, kSetAlphas, false); break;
        case 11: fuzz::CallIf<bool>(w, kSetGamma, false, in.Pick(fuzz::kGammas)); break;
        case 12: fuzz::CallIf<bool>(w, kSetsRGB, false, in.Pick(kIntents)); break;
        case 13: {
          REALstring name = NewBytes(in, made);
          RBInteger compression = in.Pick(kIntents);
          fuzz::CallIf<bool>(w, kSetICC, false, name, compression, NewBytes(in, made));
          break;
        }
        case 14: {
          RBInteger h = in.Pick(kValues), v = in.Pick(kValues);
          fuzz::CallIf<bool>(w, kSetResolution, false, h, v, in.Pick(kIntents));
          break;
        }
        case 15:
        case 16: fuzz::CallIf<bool>(w, kWriteInfo, false); break;
        case 17: fuzz::CallIf<bool>(w, kWriteRows, false); break;
        case 18: {
          // A run of rows, as a program writing its own blocks does.
          int n = 1 + in.Byte() % 40;
          // One block is written n times; its size comes from NewBlock's table and need not fit
          // the header's rows.
          REALmemoryBlock row = in.Byte() ? NewBlock(in, made) : nullptr;
          for (int i = 0; i < n; ++i) fuzz::CallVoid(w, kWriteRow, row);
          break;
        }
        case 19:
        case 20: fuzz::CallIf<bool>(w, kWriteEnd, false); break;
        // The returned string belongs to the caller; each result is kept until the end, also when
        // the op comes up again.
        case 21: made.Keep(fuzz::CallIf<REALstring>(w, kFinish, nullptr)); break;
        case 22: fuzz::CallVoid(w, kClose); break;
        case 23: made.Keep(host.NewObject("PNGWriterZUX", false)); break;  // a second writer, unused
        case 24: {
          REALstring key = NewBytes(in, made);
          fuzz::CallIf<bool>(w, pngzux::writer::kAddText, false, key, NewBytes(in, made), in.Bool());
          break;
        }
        case 25: fuzz::CallIf<bool>(w, pngzux::writer::kSetExif, false, NewBytes(in, made)); break;
        case 26: fuzz::CallIf<bool>(w, pngzux::writer::kSetTime, false, NewBytes(in, made)); break;
        case 27: fuzz::CallIf<bool>(w, pngzux::writer::kSetTimeNow, false); break;
        case 28:
          fuzz::CallIf<bool>(w, pngzux::writer::kSetBackground, false, RBColor(in.U16()) << 8 | in.Byte());
          break;
        case 29: fuzz::CallIf<bool>(w, kSetRows, false, NewLargeRows(in, made)); break;
      }
      // Raising is allowed, and taking after each op keeps an exception from still being pending
      // in the next call.
      host.TakeExceptions();
    }
  }
  fuzz::Check(data, size);
  return 0;
}
