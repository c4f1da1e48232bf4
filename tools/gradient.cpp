// pngzux gradient: an RGBA gradient written through PNGWriterZUX, one
// WriteRow per row, or with --interlace all rows at once (SetRows, WriteRows).
#include <cstdint>
#include <vector>

#include "commands.h"
#include "pngzux/declarations.h"

namespace {

// Red across, green down, blue against both, alpha fading to the bottom right.
void FillRow(uint8_t* row, long long width, long long height, long long y) {
  // The row must have room for 4 * width bytes. It is computed from y alone, so rows can be made
  // one at a time without keeping earlier ones.
  for (long long x = 0; x < width; ++x) {
    long long fx = width > 1 ? x * 255 / (width - 1) : 0;
    long long fy = height > 1 ? y * 255 / (height - 1) : 0;
    row[4 * x + 0] = static_cast<uint8_t>(fx);
    row[4 * x + 1] = static_cast<uint8_t>(fy);
    // At the bottom right both fx and fy are 255, so blue reaches 0 there.
    row[4 * x + 2] = static_cast<uint8_t>(255 - (fx + fy) / 2);
    // The sum runs from 0 to 510, so alpha goes from 255 at the top left to 255 - 191 = 64 at the
    // bottom right and never becomes fully transparent.
    row[4 * x + 3] = static_cast<uint8_t>(255 - (fx + fy) * 191 / 510);
  }
}

}  // namespace

void RunGradient(CommandContext& context, const Args& args) {
  Arguments parsed(args,
                   {{"--width", 1}, {"--height", 1}, {"--interlace", 0}, {"--filter", 1}, {"--level", 1}}, 1);
  const std::string out = parsed.Positional(0);
  const long long width = parsed.Integer("--width", 1, 65535, 256);
  const long long height = parsed.Integer("--height", 1, 65535, 256);
  const bool interlace = parsed.Has("--interlace");
  const long long filter = parsed.Integer("--filter", -1, 255, -1);
  const long long level = parsed.Integer("--level", -1, 9, -1);
  // Kept in 64 bits because the largest gradient, 65535 by 65535, comes to about 17 billion bytes.
  // The limit below still lets through 16384 by 16384, which is exactly 1 << 30.
  const long long rowBytes = width * 4;
  // The interlaced path holds every row at once.
  if (interlace && rowBytes * height > (1LL << 30))
    throw UsageError("the gradient is too large to interlace");

  RequireRegularOutput(out);

  Session& session = context.Open();
  standin::Host& host = session.host();
  Held<REALobject> writer(session, session.NewObject(pngzux::writer::kClass));
  Held<REALfolderItem> file(session, host.NewFolderItem(out));

  bool ok = session.Call<bool>(writer, pngzux::writer::kOpenWriteDestination, file.get());
  session.Check(writer, ok, "OpenWriteDestination", "cannot open " + out + " for writing");
  // No picture is loaded here to give the image a size or colour type, so they are set as
  // properties, before SetHeader.
  host.SetInteger(writer, "Width", static_cast<RBInteger>(width));
  host.SetInteger(writer, "Height", static_cast<RBInteger>(height));
  host.SetInteger(writer, "Type", pngzux::writer::kTypeRGBA);

  if (!interlace) {
    ok = session.Call<bool>(writer, pngzux::writer::kSetHeader, false, static_cast<RBInteger>(filter),
                            static_cast<RBInteger>(level));
    session.Check(writer, ok, "SetHeader");
    ok = session.Call<bool>(writer, pngzux::writer::kWriteInfo);
    session.Check(writer, ok, "WriteInfo");
    // A single block serves all rows, so memory does not grow with the height. This relies on
    // WriteRow being done with the bytes when it returns, since the next pass overwrites them.
    Held<REALmemoryBlock> block(session, host.NewMemoryBlock(static_cast<RBInteger>(rowBytes)));
    if (!block.get()) throw Failure("the host could not make a memory block");
    for (long long y = 0; y < height; ++y) {
      FillRow(host.BlockBytes(block), width, height, y);
      session.Call<void>(writer, pngzux::writer::kWriteRow, block.get());
      // WriteRow returns nothing, so true stands for the result and any error has to be found
      // through the writer.
      session.Check(writer, true, "WriteRow");
    }
  } else {
    // This list holds the blocks while refs has only bare pointers to them, so it must outlive the
    // calls that use the rows. Each row needs its own block because SetRows takes them all at
    // once.
    std::vector<Held<REALmemoryBlock>> blocks;
    std::vector<REALobject> refs;
    blocks.reserve(static_cast<size_t>(height));
    for (long long y = 0; y < height; ++y) {
      blocks.emplace_back(session, host.NewMemoryBlock(static_cast<RBInteger>(rowBytes)));
      if (!blocks.back().get()) throw Failure("the host could not make a memory block");
      FillRow(host.BlockBytes(blocks.back()), width, height, y);
      refs.push_back(blocks.back().get());
    }
    Held<REALarray> rows(session, host.NewObjectArray(refs));
    // The rows are handed over before the header and info are written; WriteRows then writes them
    // without being given any data.
    ok = session.Call<bool>(writer, pngzux::writer::kSetRows, rows.get());
    session.Check(writer, ok, "SetRows");
    ok = session.Call<bool>(writer, pngzux::writer::kSetHeader, true, static_cast<RBInteger>(filter),
                            static_cast<RBInteger>(level));
    session.Check(writer, ok, "SetHeader");
    ok = session.Call<bool>(writer, pngzux::writer::kWriteInfo);
    session.Check(writer, ok, "WriteInfo");
    ok = session.Call<bool>(writer, pngzux::writer::kWriteRows);
    session.Check(writer, ok, "WriteRows");
  }
  // Both paths end here, once every row has been passed on.
  FinishWriting(session, writer);
}
