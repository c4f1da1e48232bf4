// pngzux frames: each frame of an animated PNG as PNGReaderZUX composites
// it, one PAM a frame, and its delay. pngzux animate: PAM images, all of one
// size, as the frames of an animated PNG through PNGWriterZUX.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "pam.h"
#include "pngzux/declarations.h"

namespace {

namespace r = pngzux::reader;
namespace w = pngzux::writer;

// The index counts from 0 and the names from 1, so index 0 gives frame-0001.pam. The zero padding
// keeps names in frame order when sorted as text up to frame 9999; later numbers just grow wider.
std::string FrameName(RBInteger index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04ld.pam", static_cast<long>(index + 1));
  return name;
}

// The PAM's pixels as RGBA rows, whatever its tuple type.
std::vector<uint8_t> RgbaPixels(const PamImage& image) {
  std::vector<uint8_t> rgba;
  rgba.reserve(size_t(image.width) * image.height * 4);
  // The cast comes before the multiplication so that the product is formed in size_t and not in
  // int.
  const size_t pixels = size_t(image.width) * image.height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = image.pixels.data() + i * image.depth;
    // Depths 1 and 2 are grey and repeat their first sample for red, green and blue; depths 2 and
    // 4 carry alpha as their last sample. A depth 2 pixel of 80, 128 becomes 80, 80, 80, 128, and
    // a depth 1 pixel of 80 becomes 80, 80, 80, 255.
    const bool grey = image.depth <= 2, alpha = image.depth == 2 || image.depth == 4;
    rgba.push_back(p[0]);
    rgba.push_back(grey ? p[0] : p[1]);
    rgba.push_back(grey ? p[0] : p[2]);
    rgba.push_back(alpha ? p[image.depth - 1] : 255);
  }
  return rgba;
}

// The frame's rows as the writer's rows: Width, Height and Type set, and
// an array of one memory block a row.
void HoldRows(Session& session, REALobject writer, const PamImage& image) {
  standin::Host& host = session.host();
  const std::vector<uint8_t> rgba = RgbaPixels(image);
  const size_t rowBytes = size_t(image.width) * 4;
  std::vector<REALobject> blocks;
  // Keeps a Held for each block until the function returns, so the blocks stay held while the
  // array is made and SetRows runs; blocks has only the bare pointers.
  std::vector<Held<REALmemoryBlock>> held;
  for (int y = 0; y < image.height; ++y) {
    REALmemoryBlock block = host.NewMemoryBlock(static_cast<RBInteger>(rowBytes));
    held.emplace_back(session, block);
    if (!block) throw Failure("the host could not make a memory block");
    // Rows lie end to end in rgba. At width 3 a row takes 12 bytes, so row 2 is copied from bytes
    // 24 up to 36.
    std::copy(rgba.begin() + y * rowBytes, rgba.begin() + (y + 1) * rowBytes, host.BlockBytes(block));
    blocks.push_back(reinterpret_cast<REALobject>(block));
  }
  Held<REALarray> rows(session, host.NewObjectArray(blocks));
  host.SetInteger(writer, "Width", image.width);
  host.SetInteger(writer, "Height", image.height);
  // PNG colour type 6 is RGBA, which must match the four bytes a pixel that RgbaPixels makes for
  // every input depth.
  host.SetInteger(writer, "Type", 6);
  session.Check(writer, session.Call<bool>(writer, w::kSetRows, rows.get()), "SetRows");
}

}  // namespace

// Writes one picture per frame and prints one line for it. The reader moves forward with each
// ReadFrame, so the picture, frame control and delay fetched in a turn of the loop belong to the
// frame just read. Failures throw, and the pictures written before one stay in the directory.
void RunFrames(CommandContext& context, const Args& args) {
  Arguments parsed(args, {}, 2);
  const std::string in = parsed.Positional(0), dir = parsed.Positional(1);

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> reader(session, session.NewObject(r::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(in));
  bool ok = session.Call<bool>(reader, r::kOpenFile, file.get());
  session.Check(reader, ok, "OpenFile", "cannot open " + in);
  ok = session.Call<bool>(reader, r::kApplyOptions, 0.0, -1.0);
  session.Check(reader, ok, "ApplyOptions", in + " is not a PNG that libpng reads");
  const RBInteger width = host.GetInteger(reader, "Width");
  const RBInteger height = host.GetInteger(reader, "Height");
  // The sides are tested before the area, and the area is worked out in long long, so large sides
  // do not wrap the product where RBInteger is narrow. This comes before MakeDirectories, so a
  // refused image leaves no new directory behind.
  if (width < 1 || height < 1 || width > kPamMaxSide || height > kPamMaxSide ||
      static_cast<long long>(width) * height * 4 > kPamMaxBytes)
    throw Failure(in + ": " + std::to_string(width) + " x " + std::to_string(height) +
                  " is too large for the tool");
  MakeDirectories(dir);

  const RBInteger frames = session.Call<RBInteger>(reader, r::kFrameCount);
  for (RBInteger i = 0; i < frames; ++i) {
    ok = session.Call<bool>(reader, r::kReadFrame);
    session.Check(reader, ok, "ReadFrame", in + ": frame " + std::to_string(i + 1) + " could not be read");
    const std::string name = FrameName(i);
    RequireRegularOutput(dir + "/" + name);
    WritePicturePam(session, reader, width, height, dir + "/" + name, "ReadFrame");
    // The zeros give the line below defined values for anything the call leaves unset, as its
    // result is not tested. The dispose and blend values are received because the call takes them
    // but are not printed.
    RBInteger x = 0, y = 0, fw = 0, fh = 0, numerator = 0, denominator = 0, dispose = 0, blend = 0;
    session.Call<bool>(reader, r::kReadFrameControl, &x, &y, &fw, &fh, &numerator, &denominator, &dispose,
                       &blend);
    // The casts make the arguments fit %ld whatever integer type RBInteger is on the platform.
    std::printf("%s: delay %s s (%ld/%ld), %ld x %ld at %ld, %ld\n", name.c_str(),
                FormatNumber(session.Call<double>(reader, r::kFrameDelay)).c_str(),
                static_cast<long>(numerator), static_cast<long>(denominator), static_cast<long>(fw),
                static_cast<long>(fh), static_cast<long>(x), static_cast<long>(y));
  }
  session.Check(reader, true, "ReadFrame");
}

// Checks the arguments and reads every image before the output is opened, so a bad option, an
// unreadable input or a size mismatch leaves an existing OUT.png as it was. The price is that all
// frames are in memory at once. The writer calls then run in a fixed order: destination, first
// rows, header, animation, info, frames, end.
void RunAnimate(CommandContext& context, const Args& args) {
  Arguments parsed(args, {{"--delay", 1}, {"--plays", 1}}, Arguments::kCountedLater);
  if (parsed.PositionalCount() < 2) throw UsageError("expected OUT.png and at least one FRAME.pam");
  std::vector<std::string> inputs;
  for (size_t i = 1; i < parsed.PositionalCount(); ++i) inputs.push_back(parsed.Positional(i));
  const std::string out = parsed.Positional(0);
  const double delay = parsed.Number("--delay", 0.1);
  // Written as a negated range so that NaN, which ParseNumber lets through, fails too: both
  // comparisons are false for it, whereas testing for delay < 0 or delay > 65535 would accept it.
  if (!(delay >= 0 && delay <= 65535)) throw UsageError("--delay must be 0 to 65535 seconds");
  // In an animated PNG a play count of 0 means endless looping, and that is the default here.
  const long long plays = parsed.Integer("--plays", 0, 0x7FFFFFFF, 0);
  std::vector<PamImage> images(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string error;
    if (!ReadPam(inputs[i], images[i], error)) throw Failure(error);
    // The first image sets the size for all; at i = 0 it is compared with itself and passes.
    if (images[i].width != images[0].width || images[i].height != images[0].height)
      throw Failure(inputs[i] + " is not the size of " + inputs[0]);
  }
  RequireRegularOutput(out);

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> writer(session, session.NewObject(w::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(out));
  session.Check(writer, session.Call<bool>(writer, w::kOpenWriteDestination, file.get()),
                "OpenWriteDestination", "cannot write " + out);
  // Must come before SetHeader, since HoldRows sets the Width, Height and Type that the header is
  // made from.
  HoldRows(session, writer, images[0]);
  session.Check(writer, session.Call<bool>(writer, w::kSetHeader, false, RBInteger(-1), RBInteger(-1)),
                "SetHeader");
  session.Check(writer,
                session.Call<bool>(writer, w::kSetAnimation, static_cast<RBInteger>(images.size()),
                                   static_cast<RBInteger>(plays), false),
                "SetAnimation");
  session.Check(writer, session.Call<bool>(writer, w::kWriteInfo), "WriteInfo");
  for (size_t i = 0; i < images.size(); ++i) {
    // The first image's rows were already set for the header, so only later images replace them.
    if (i > 0) HoldRows(session, writer, images[i]);
    session.Check(writer,
                  session.Call<bool>(writer, w::kWriteFrame, RBInteger(0), RBInteger(0), delay, RBInteger(0),
                                     RBInteger(0)),
                  "WriteFrame");
  }
  session.Check(writer, session.Call<bool>(writer, w::kWriteEnd), "WriteEnd");
  session.Call<void>(writer, w::kCloseDestination);
}
