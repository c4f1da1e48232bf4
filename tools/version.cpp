// pngzux version: the plugin's version (the build's), the host the plugin
// was loaded into, the banner of the libpng inside the plugin, whether that
// libpng has APNG, and the version of zlib; the last two from the headers of
// the same pinned build, which the tool links as the plugin does (the plugin
// does not tell them).
#include <png.h>
#include <zlib.h>

#include <cstdio>

#include "commands.h"
#include "pngzux/declarations.h"

namespace {

const char* KindName(standin::HostKind kind) {
  switch (kind) {
    case standin::HostKind::Desktop: return "desktop";
    case standin::HostKind::Console: return "console";
    case standin::HostKind::Web: return "web";
  }
  return "unknown";
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

void RunVersion(CommandContext& context, const Args& args) {
  Arguments parsed(args, {}, 0);
  Session& session = context.Open();
  standin::Host& host = session.host();

  Held<REALstring> banner(session,
                          session.CallShared<REALstring>(pngzux::writer::kClass, pngzux::kPNGLibVersion));
  session.Check(nullptr, banner.get() != nullptr, "PNGLibVersion", "no version string");

  const standin::HostOptions& options = context.options;
  std::printf("PNGZUX %s\n", PNGZUX_VERSION);
  std::printf("host: %s, version %s\n", KindName(options.kind),
              options.hasVersion ? FormatNumber(options.version).c_str() : "none");
  std::printf("class-definition version: %ld\n", static_cast<long>(host.RegisteredPluginVersion()));
  std::printf("libpng: %s\n", Trim(host.Bytes(banner)).c_str());
#if defined(PNG_READ_APNG_SUPPORTED) && defined(PNG_WRITE_APNG_SUPPORTED)
  std::printf("APNG: read and write (acTL, fcTL, fdAT)\n");
#else
  std::printf("APNG: none\n");
#endif
  std::printf("zlib: %s\n", zlibVersion());
}
