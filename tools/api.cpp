// pngzux api: the declarations the plugin registered with the host, as
// Markdown. One list line per declaration, the declaration in backticks,
// under "## Class NAME" / "## Module NAME" / "## Global methods" and a
// "### " heading for the kind; docs/API.md is this output with meanings.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

namespace {

const char* Access(const standin::PropertyInfo& property) {
  const bool getter = property.getter != nullptr, setter = property.setter != nullptr;
  if (property.getter == kStandardAccess) return "standard";
  if (getter && setter) return "getter-setter";
  return getter ? "getter, read-only" : "setter, write-only";
}

// On hosts that do not fold the console flag in, an entry without it is
// for desktop applications only.
std::string Where(RBWord flags) { return (flags & kFlagConsole) ? "" : " (desktop only)"; }

void Section(const char* title, size_t count) {
  if (count) std::printf("\n### %s\n\n", title);
}

void Methods(const char* title, const std::vector<standin::MethodInfo>& methods) {
  Section(title, methods.size());
  for (const standin::MethodInfo& method : methods)
    std::printf("- `%s`%s\n", method.declaration.c_str(), Where(method.flags).c_str());
}

void Properties(const char* title, const std::vector<standin::PropertyInfo>& properties) {
  Section(title, properties.size());
  for (const standin::PropertyInfo& property : properties)
    std::printf("- `%s as %s` (%s)%s\n", property.name.c_str(), property.type.c_str(), Access(property),
                Where(property.flags).c_str());
}

}  // namespace

void RunApi(CommandContext& context, const Args& args) {
  Arguments parsed(args, {}, 0);
  Session& session = context.Open();
  const standin::Host& host = session.host();
  const standin::HostOptions& options = context.options;

  std::printf("# PNGZUX API\n\nAs registered with a %s host, version %s.\n",
              options.kind == standin::HostKind::Desktop ? "desktop" : "console or web",
              options.hasVersion ? FormatNumber(options.version).c_str() : "unknown");
  for (const standin::ClassInfo& cls : host.Classes()) {
    std::printf("\n## %s %s\n", cls.extension ? "Class extension" : "Class", cls.name.c_str());
    Properties("Properties", cls.properties);
    Methods("Methods", cls.methods);
    Section("Events", cls.events.size());
    for (const standin::EventInfo& event : cls.events) std::printf("- `%s`\n", event.declaration.c_str());
    Section("Constants", cls.constants.size());
    for (const standin::ConstantInfo& constant : cls.constants)
      std::printf("- `%s`\n", constant.declaration.c_str());
    Properties("Shared properties", cls.sharedProperties);
    Methods("Shared methods", cls.sharedMethods);
  }
  for (const standin::ModuleInfo& module : host.Modules()) {
    std::printf("\n## Module %s\n", module.name.c_str());
    Methods("Methods", module.methods);
  }
  if (!host.GlobalMethods().empty()) {
    std::printf("\n## Global methods\n");
    Methods("Methods", host.GlobalMethods());
  }
}
