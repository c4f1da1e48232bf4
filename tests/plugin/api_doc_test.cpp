// docs/API.md against what the plugin registers with a 2019.1 desktop host:
// every declaration has an entry with a meaning, under its class or module
// and its kind, and every entry names a registered declaration. Also: the
// listing `pngzux api` prints is the same list.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "tool_support.h"

namespace {

// "Class PNGWriterZUX / Methods" -> entries, each "`declaration`" plus the
// bracketed access for properties.
typedef std::map<std::string, std::multiset<std::string>> Listing;

std::string ApiDocPath() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("tests/plugin/")) + "docs/API.md";
}

// Reads the entries of a listing in the API.md convention: list lines under a
// "### " heading. missingMeanings collects those without " — meaning".
Listing ParseListing(const std::string& text, std::vector<std::string>* missingMeanings = nullptr) {
  Listing listing;
  std::istringstream lines(text);
  std::string line, owner, kind;
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) {
      owner = line.substr(3);
      // Until the next "### " heading, list lines under the new owner are not taken for entries.
      kind.clear();
    } else if (line.rfind("### ", 0) == 0) {
      kind = line.substr(4);
    } else if (!kind.empty() && line.rfind("- `", 0) == 0) {
      size_t close = line.find('`', 3);
      if (close == std::string::npos) {
        // Filed under a section the plugin does not register, so that the comparison reports the
        // line.
        listing["(unclosed)"].insert(line);
        continue;
      }
      std::string entry = line.substr(3, close - 3);
      std::string rest = line.substr(close + 1);
      // What stands between the closing backquote and the dash belongs to the entry: "`A as B`
      // (standard) — text" gives "A as B (standard)". Without a dash the whole rest is taken.
      size_t dash = rest.find(" \u2014 ");
      std::string annotation = rest.substr(0, dash);
      if (annotation.size() > 1 && annotation[0] == ' ') entry += annotation;
      // The dash with its two spaces is 5 bytes in UTF-8, so a rest that ends there has no meaning
      // after it.
      if (missingMeanings && (dash == std::string::npos || rest.size() <= dash + 5))
        missingMeanings->push_back(owner + " / " + kind + ": " + entry);
      listing[owner + " / " + kind].insert(entry);
    }
  }
  return listing;
}

// Standard access is tested first, as it would otherwise be described as a getter or setter of the
// plugin's own.
const char* Access(const standin::PropertyInfo& property) {
  if (property.getter == kStandardAccess) return "standard";
  if (property.getter && property.setter) return "getter-setter";
  return property.getter ? "getter, read-only" : "setter, write-only";
}

// The leading space matters: ParseListing joins such a suffix to the entry just as it stands in
// the document.
std::string Where(RBWord flags) { return (flags & kFlagConsole) ? "" : " (desktop only)"; }

// Builds the same section keys and entry texts from the host's records as ParseListing does from
// headings and list lines. A change of wording or spacing here must be made in the document too,
// or both directions of the comparison fail.
Listing Registered(const standin::Host& host) {
  Listing listing;
  auto methods = [&](const std::string& section, const std::vector<standin::MethodInfo>& entries) {
    for (const standin::MethodInfo& method : entries)
      listing[section].insert(method.declaration + Where(method.flags));
  };
  auto properties = [&](const std::string& section, const std::vector<standin::PropertyInfo>& entries) {
    for (const standin::PropertyInfo& property : entries)
      listing[section].insert(property.name + " as " + property.type + " (" + Access(property) + ")" +
                              Where(property.flags));
  };
  for (const standin::ClassInfo& cls : host.Classes()) {
    const std::string owner = (cls.extension ? "Class extension " : "Class ") + cls.name + " / ";
    properties(owner + "Properties", cls.properties);
    methods(owner + "Methods", cls.methods);
    for (const standin::EventInfo& event : cls.events) listing[owner + "Events"].insert(event.declaration);
    for (const standin::ConstantInfo& constant : cls.constants)
      listing[owner + "Constants"].insert(constant.declaration);
    properties(owner + "Shared properties", cls.sharedProperties);
    methods(owner + "Shared methods", cls.sharedMethods);
  }
  for (const standin::ModuleInfo& module : host.Modules())
    methods("Module " + module.name + " / Methods", module.methods);
  // Matches a "## Global methods" heading with "### Methods" under it.
  methods("Global methods / Methods", host.GlobalMethods());
  return listing;
}

// Entries of want missing from have, one text each.
std::vector<std::string> Missing(const Listing& want, const Listing& have) {
  std::vector<std::string> missing;
  for (const auto& section : want) {
    auto found = have.find(section.first);
    // Counts are compared, not mere presence: an entry wanted twice and found once is reported,
    // once for each wanted copy. Extra copies in have show up when the arguments are swapped.
    for (const std::string& entry : section.second)
      if (found == have.end() || found->second.count(entry) < section.second.count(entry))
        missing.push_back(section.first + ": " + entry);
  }
  return missing;
}

// A file that cannot be opened gives an empty text, not an error, which is why the first test
// checks for one.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ApiDocTest : public PluginTest {};

TEST_F(ApiDocTest, EveryDeclarationHasAnEntryAndEveryEntryADeclaration) {
  const std::string doc = ReadText(ApiDocPath());
  ASSERT_FALSE(doc.empty()) << "cannot read " << ApiDocPath();
  std::vector<std::string> noMeaning;
  const Listing documented = ParseListing(doc, &noMeaning);
  const Listing registered = Registered(host());
  // Counts sections, not entries: at least 11 must have been registered.
  ASSERT_GT(registered.size(), 10u) << "the plugin registered almost nothing";

  // ADD_FAILURE lets the test go on, so one run lists all the differences in both directions and
  // the missing meanings.
  for (const std::string& entry : Missing(registered, documented))
    ADD_FAILURE() << "registered, but docs/API.md has no entry: " << entry;
  for (const std::string& entry : Missing(documented, registered))
    ADD_FAILURE() << "docs/API.md names what the plugin does not register: " << entry;
  for (const std::string& entry : noMeaning) ADD_FAILURE() << "docs/API.md gives no meaning for " << entry;
}

TEST_F(ToolTest, ApiListingIsTheDocumentedOne) {
  ToolRun run = Run({"api"});
  ASSERT_TOOL_OK(run);
  // The tool's output goes through the same parser as the document, so it has to keep the same
  // headings and backquotes. Missing meanings are not collected here.
  const Listing printed = ParseListing(run.out);
  const Listing documented = ParseListing(ReadText(ApiDocPath()));
  ASSERT_FALSE(printed.empty()) << run.out;
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // entries.
  EXPECT_EQ(Missing(printed, documented), std::vector<std::string>()) << "printed, not documented";
  EXPECT_EQ(Missing(documented, printed), std::vector<std::string>()) << "documented, not printed";
}

}  // namespace
