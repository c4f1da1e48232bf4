/*
 * Rewrites class extensions and global methods into module records for the host. For an extension,
 * AddClassParameter puts the extended object into a declaration and AssigningDeclaration then
 * reshapes it for a setter; the results fill a new method table. For globals the table is copied
 * with its declarations unchanged. Both builders finish through NewModule, which takes over the
 * name and table pointers without copying, and both release what they allocated if a step fails.
 * CurrentREALControlVersion and gpartname are read during the build, so they must be set first.
 */
#include "host/module_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/services.h"

char* AddClassParameter(const char* declaration, const char* className) {
  if (!declaration) declaration = "";
  if (!className) className = "";
  char buffer[kDeclarationBufferSize];
  // The text before the first space or opening bracket is taken as the method's name, so the
  // declaration must start with the name. In "Count as Integer" stop is 5.
  size_t stop = strcspn(declaration, " (");
  if (declaration[stop] == ' ') {
    snprintf(buffer, sizeof buffer, "%.*s(extends ref as %s)%s", static_cast<int>(stop),
             declaration, className, declaration + stop);
  } else if (declaration[stop] == '(') {
    // Skips the original bracket, since the format writes its own: "Left(n as Integer) as String"
    // for class X becomes "Left(extends ref as X, n as Integer) as String".
    const char* rest = declaration + stop + 1;
    // "Name()" takes the object as its only parameter, without a stray comma.
    const char* separator = *rest == ')' ? "" : ", ";
    snprintf(buffer, sizeof buffer, "%.*s(extends ref as %s%s%s", static_cast<int>(stop),
             declaration, className, separator, rest);
  } else {
    // A bare name has neither parameters nor a return type, so the whole text is the name and the
    // list goes at its end.
    snprintf(buffer, sizeof buffer, "%s(extends ref as %s)", declaration, className);
  }
  // The buffer dies with this call, so the caller gets a heap copy to free or hand on.
  return strdup(buffer);
}

char* AssigningDeclaration(const char* declaration) {
  if (!declaration) declaration = "";
  const char* close = strchr(declaration, ')');
  // Without a closing bracket there is no parameter list to extend; the copy keeps the result
  // freeable in either case.
  if (!close) return strdup(declaration);
  static const char kAssigns[] = ", assigns value";
  size_t head = static_cast<size_t>(close - declaration);
  size_t tail = strlen(close + 1);
  // Counts both parts and the inserted text without its NUL; the extra 2 are the closing bracket
  // and the final NUL.
  size_t size = head + (sizeof kAssigns - 1) + tail + 2;
  char* text = static_cast<char*>(malloc(size));
  if (!text) return nullptr;
  // The bracket moves from the end of the parameters to the end of the text, so the former return
  // type becomes the type of the assigned value.
  snprintf(text, size, "%.*s%s%s)", static_cast<int>(head), declaration, kAssigns, close + 1);
  return text;
}

namespace {

// Passing null to a %s format is undefined, so missing names become empty text.
const char* Text(const char* text) { return text ? text : ""; }

char* ModuleName(const char* a, const char* b, const char* c) {
  char* name = static_cast<char*>(calloc(kModuleNameMax + 1, 1));
  if (name) snprintf(name, kModuleNameMax + 1, "%s%s%s", Text(a), Text(b), Text(c));
  return name;
}

// Ownership of name and methods passes to the module on success alone; after a null result the
// caller must still free them.
REALmoduleDefinition* NewModule(char* name, REALmethodDefinition* methods, RBInteger count) {
  auto* module = static_cast<REALmoduleDefinition*>(calloc(1, sizeof(REALmoduleDefinition)));
  if (!module) return nullptr;
  module->version = static_cast<RBWord>(CurrentREALControlVersion);
  module->name = name;
  module->methods = methods;
  module->methodCount = count;
  return module;
}

REALmethodDefinition ModuleEntry(const REALmethodDefinition& from, void* function,
                                 const char* declaration) {
  REALmethodDefinition entry{};
  entry.function = function;
  // A method with both a getter and a setter becomes two entries, so the function pointer always
  // sits in the function field and this one stays empty.
  entry.setterFunction = nullptr;
  entry.declaration = declaration;
  entry.flags = from.flags | kFlagModuleMember;
  entry.reserved4 = from.reserved4;
  entry.reserved5 = from.reserved5;
  return entry;
}

// For tables whose declarations were allocated here. count must be the number of filled entries.
void FreeDeclarations(REALmethodDefinition* table, RBInteger count) {
  for (RBInteger i = 0; i < count; ++i) free(const_cast<char*>(table[i].declaration));
  free(table);
}

}  // namespace

REALmoduleDefinition* BuildExtensionModule(const REALclassDefinition& extension) {
  const REALmethodDefinition* methods = extension.methods;
  const RBInteger count = methods ? extension.methodCount : 0;
  RBInteger entries = 0;
  // First pass, to size the table: a method with a function and a setter counts twice, one with
  // neither not at all. One of the former plus a plain function gives 3.
  for (RBInteger i = 0; i < count; ++i)
    entries += (methods[i].setterFunction != nullptr) + (methods[i].function != nullptr);
  if (entries == 0) return nullptr;

  auto* table = static_cast<REALmethodDefinition*>(calloc(static_cast<size_t>(entries),
                                                          sizeof(REALmethodDefinition)));
  if (!table) return nullptr;
  // Counts the entries really written, so a failure halfway frees exactly those declarations.
  RBInteger made = 0;
  bool failed = false;
  for (RBInteger i = 0; i < count && !failed; ++i) {
    const REALmethodDefinition& method = methods[i];
    const char* declaration = Text(method.declaration);
    // The setter entry comes before the function entry of the same method. Its declaration is
    // rewritten twice, and the text in between is freed at once.
    if (method.setterFunction) {
      char* rewritten = AddClassParameter(declaration, Text(extension.name));
      char* assigning = rewritten ? AssigningDeclaration(rewritten) : nullptr;
      free(rewritten);
      if (!assigning) failed = true;
      else table[made++] = ModuleEntry(method, method.setterFunction, assigning);
    }
    if (method.function && !failed) {
      char* rewritten = AddClassParameter(declaration, Text(extension.name));
      if (!rewritten) failed = true;
      else table[made++] = ModuleEntry(method, method.function, rewritten);
    }
  }
  char* name = failed ? nullptr : ModuleName(extension.name, gpartname, "ExtensionZUX");
  REALmoduleDefinition* module = name ? NewModule(name, table, made) : nullptr;
  // Collects every failure since the table was allocated. name may be null here, which free
  // accepts.
  if (!module) {
    free(name);
    FreeDeclarations(table, made);
  }
  return module;
}

REALmoduleDefinition* BuildGlobalsModule(const REALmethodDefinition* methods, RBInteger count) {
  // Also keeps a negative count from turning into a huge size in the cast below.
  if (!methods || count <= 0) return nullptr;
  auto* table = static_cast<REALmethodDefinition*>(calloc(static_cast<size_t>(count),
                                                          sizeof(REALmethodDefinition)));
  char* name = ModuleName(gpartname, "GlobalsZUX", "");
  REALmoduleDefinition* module = table && name ? NewModule(name, table, count) : nullptr;
  if (!module) {
    // A global's declaration still belongs to the caller, so the table is freed without its
    // strings, unlike in FreeDeclarations.
    free(table);
    free(name);
    return nullptr;
  }
  for (RBInteger i = 0; i < count; ++i) {
    // A shallow copy: the declaration pointers are shared with the source table, so those strings
    // must live as long as the module. The flag is set on the copy and the caller's records stay
    // unchanged.
    table[i] = methods[i];
    table[i].flags |= kFlagModuleMember;
  }
  return module;
}
