// pngzux: drives the PNGZUX plugin from the command line, through the
// stand-in host, the way a Xojo program drives it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>

#include "commands.h"
#include "entry.h"
#include "standard_streams.h"
#include "timings.h"

namespace {

// One row of the command table. RunTool matches name exactly, and usage is printed behind "pngzux
// ", so its text starts with the command's name.
struct Command {
  const char* name;
  const char* usage;
  void (*run)(CommandContext&, const Args&);
};

// PrintUsage and UsageFailure put "pngzux" before the first line of a usage text only. Further
// lines therefore carry their own indentation, and a second form of a command spells out "pngzux"
// itself.
const Command kCommands[] = {
    {"version", "version", RunVersion},
    {"gradient", "gradient OUT.png [--width W] [--height H] [--interlace] [--filter N] [--level N]",
     RunGradient},
    {"encode",
     "encode IN.pam OUT.png [--interlace] [--filter N] [--level N] [--gamma G] [--gray]\n"
     "                 [--palette] [--srgb INTENT] [--icc NAME FILE] [--dpi N] [--threads N]\n"
     "                 [--text KEY=VALUE]... [--exif FILE] [--time]\n"
     "  pngzux encode --out-dir DIR [--jobs N] [options] IN.pam...   (DIR/IN.png each, N host threads)",
     RunEncode},
    {"info", "info FILE.png", RunInfo},
    {"decode",
     "decode IN.png OUT.pam [--gamma G] [--screen-gamma S] [--allow-damaged] [--swap-rb] [--rows]\n"
     "                 [--16] [--max-width N] [--max-height N] [--max-chunk BYTES]\n"
     "  pngzux decode --out-dir DIR [--jobs N] [options] IN.png...   (DIR/IN.pam each, N host threads)",
     RunDecode},
    {"frames", "frames IN.png DIR   (each composited frame as DIR/frame-0001.pam..., the delays printed)",
     RunFrames},
    {"animate", "animate OUT.png FRAME.pam... [--delay S] [--plays N]", RunAnimate},
    {"uncgbi", "uncgbi IN OUT.png", RunUncgbi},
    {"demo", "demo [DIR]   (every kind of PNG, written and checked; DIR defaults to demo-out)", RunDemo},
    {"api", "api   (the plugin's declarations as Markdown)", RunApi},
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: pngzux [--host-version V|none] [--host desktop|console|web] [--timings] COMMAND ...\n"
               "commands:\n");
  for (const Command& command : kCommands) std::fprintf(out, "  pngzux %s\n", command.usage);
}

// Returns the exit status for a wrong command line, 2, which keeps it apart from the 1 of a run
// that failed. A null command means that none was recognised, so the whole list is printed.
int UsageFailure(const std::string& message, const Command* command) {
  std::fprintf(stderr, "pngzux: %s\n", message.c_str());
  if (command)
    std::fprintf(stderr, "usage: pngzux %s\n", command->usage);
  else
    PrintUsage(stderr);
  return 2;
}

}  // namespace

// The session is made at the first call and shared by later ones, so a command that never calls
// this loads no plugin. Changes to options after the first call do not reach this session's
// construction.
Session& CommandContext::Open() {
  if (!session) {
    timings::Mark("tool: arguments");
    session = std::make_unique<Session>(options);
    session->Load();
    timings::Mark("host: loading the plugin");
  }
  return *session;
}

// PNG's colour types are sums of 1 for palette, 2 for colour and 4 for alpha: 6 is colour with
// alpha. Sums the format does not allow, such as 5, are "unknown".
const char* ColorTypeName(long long type) {
  switch (type) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    case 4: return "grey and alpha";
    case 6: return "RGBA";
    default: return "unknown";
  }
}

// A stream's default format keeps six significant digits and drops trailing zeros: 2.50 gives
// "2.5", 0.4545454 gives "0.454545".
std::string FormatNumber(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

int RunTool(int argc, char** argv) {
  UseBytesOnStandardStreams();
  CommandContext context;
  int i = 1;
  try {
    // Options of the tool itself stand before the command. The loop stops at the first argument
    // without "--", leaving i on the command's name; what follows belongs to the command.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
      std::string option = argv[i];
      if (option == "--help") {
        PrintUsage(stdout);
        return 0;
      }
      // Handled before the check for a value, as this option takes none.
      if (option == "--timings") {
        timings::Enable();
        continue;
      }
      if (i + 1 >= argc) throw UsageError(option + " needs a value");
      std::string value = argv[++i];
      if (option == "--host-version") {
        if (value == "none")
          context.options.hasVersion = false;
        else
          context.options.version = ParseNumber(value, option);
      } else if (option == "--host") {
        if (value == "desktop")
          context.options.kind = standin::HostKind::Desktop;
        else if (value == "console")
          context.options.kind = standin::HostKind::Console;
        else if (value == "web")
          context.options.kind = standin::HostKind::Web;
        else
          throw UsageError("--host: '" + value + "' is not desktop, console or web");
      } else {
        throw UsageError("unknown option " + option);
      }
    }
  } catch (const UsageError& error) {
    return UsageFailure(error.what(), nullptr);
  }
  if (i >= argc) return UsageFailure("no command given", nullptr);

  const Command* command = nullptr;
  for (const Command& candidate : kCommands)
    if (std::strcmp(argv[i], candidate.name) == 0) command = &candidate;
  if (!command) return UsageFailure(std::string("unknown command ") + argv[i], nullptr);

  Args args(argv + i + 1, argv + argc);
  int status = 0;
  try {
    command->run(context, args);
  } catch (const UsageError& error) {
    // A usage error inside a command shows that command's usage alone, not the full list.
    status = UsageFailure(error.what(), command);
  } catch (const Failure& error) {
    std::fprintf(stderr, "pngzux: %s\n", error.what());
    status = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pngzux: %s\n", error.what());
    status = 1;
  }
  timings::Mark("host: releasing what the run held");
  // Finish stands before the test of status, so an opened session is finished after a failed
  // command too. A nonzero result turns success into 1 but leaves an earlier 1 or 2 alone.
  if (context.session && context.session->Finish() != 0 && status == 0) status = 1;
  timings::Mark("host: ending");
  timings::Print();
  return status;
}
