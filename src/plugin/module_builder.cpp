/*
 * Turns method tables into module records by rewriting each declaration and copying each entry
 * into permanent storage. For a class extension, a method can give two module entries, one for its
 * setter and one for its function, and both declarations get the extended object as first
 * parameter. Global methods keep their declarations and only gain the global flag. Both builders
 * use gpartname in the module's name, so it must be set before they run.
 */
#include "plugin/module_builder.h"

#include <cstdio>
#include <cstring>

#include "plugin/permanent.h"
#include "plugin/registry.h"

namespace {

// Keeps null away from strcspn, strchr and the %s formats below.
const char* Text(const char* text) { return text ? text : ""; }

void WithClassParameter(char (&buffer)[kDeclarationBufferSize], const char* declaration,
                        const char* className) {
  declaration = Text(declaration);
  className = Text(className);
  // The length of the method's name. With neither a space nor a parenthesis it is the whole
  // length, so declaration[stop] is the closing NUL and the last branch applies.
  const size_t stop = strcspn(declaration, " (");
  const int head = static_cast<int>(stop);
  if (declaration[stop] == ' ') {
    snprintf(buffer, sizeof buffer, "%.*s(extends ref as %s)%s", head, declaration, className,
             declaration + stop);
  } else if (declaration[stop] == '(') {
    // Skips the opening parenthesis, since the format writes its own. "Save(a as Picture) as
    // Boolean" for class C becomes "Save(extends ref as C, a as Picture) as Boolean".
    const char* rest = declaration + stop + 1;
    // "Name()" takes the object as its only parameter, without a stray comma.
    const char* separator = *rest == ')' ? "" : ", ";
    snprintf(buffer, sizeof buffer, "%.*s(extends ref as %s%s%s", head, declaration, className, separator,
             rest);
  } else {
    snprintf(buffer, sizeof buffer, "%s(extends ref as %s)", declaration, className);
  }
}

char* ModuleName(const char* a, const char* b, const char* c) {
  char* name = static_cast<char*>(PermanentAlloc(kModuleNameMax + 1, 1));
  if (name) snprintf(name, kModuleNameMax + 1, "%s%s%s", Text(a), Text(b), Text(c));
  return name;
}

// Fields not set here stay 0, as PermanentAlloc gives zero-filled storage.
REALmoduleDefinition* NewModule(const char* name, REALmethodDefinition* methods, RBInteger count) {
  auto* module = static_cast<REALmoduleDefinition*>(PermanentAlloc(1, sizeof(REALmoduleDefinition)));
  if (!module) return nullptr;
  module->version = static_cast<RBWord>(CurrentREALControlVersion);
  module->name = name;
  module->methods = methods;
  module->methodCount = count;
  return module;
}

// A module entry has only a function: the setter of a method is passed in as the function of its
// own entry, with the assigning declaration.
REALmethodDefinition ModuleEntry(const REALmethodDefinition& from, void* function, const char* declaration) {
  REALmethodDefinition entry{};
  entry.function = function;
  entry.setterFunction = nullptr;
  entry.declaration = declaration;
  entry.flags = from.flags | kFlagGlobalScope;
  entry.reserved4 = from.reserved4;
  entry.reserved5 = from.reserved5;
  return entry;
}

}  // namespace

char* AddClassParameter(const char* declaration, const char* className) {
  char buffer[kDeclarationBufferSize];
  WithClassParameter(buffer, declaration, className);
  return PermanentCopy(buffer);
}

char* AssigningDeclaration(const char* declaration) {
  declaration = Text(declaration);
  const char* close = strchr(declaration, ')');
  if (!close) return PermanentCopy(declaration);
  static const char kAssigns[] = ", assigns value";
  const size_t head = static_cast<size_t>(close - declaration);
  // The closing parenthesis moves to the end, so the 2 covers it and the NUL. For "Count(extends
  // ref as Folderitem) as Integer" that is 31 + 15 + 11 + 2 = 59 bytes.
  const size_t size = head + (sizeof kAssigns - 1) + strlen(close + 1) + 2;
  char* text = static_cast<char*>(PermanentAlloc(size, 1));
  if (text) snprintf(text, size, "%.*s%s%s)", static_cast<int>(head), declaration, kAssigns, close + 1);
  return text;
}

REALmoduleDefinition* BuildExtensionModule(const REALclassDefinition& extension) {
  const REALmethodDefinition* methods = extension.methods;
  const RBInteger count = methods ? extension.methodCount : 0;
  // Counted first to size the table: a method with both a setter and a function adds 2. The
  // filling loop must test the same two pointers, as it writes without checking the bound.
  RBInteger entries = 0;
  for (RBInteger i = 0; i < count; ++i)
    entries += (methods[i].setterFunction != nullptr) + (methods[i].function != nullptr);
  if (entries == 0) return nullptr;

  auto* table = static_cast<REALmethodDefinition*>(
      PermanentAlloc(static_cast<size_t>(entries), sizeof(REALmethodDefinition)));
  if (!table) return nullptr;
  RBInteger made = 0;
  for (RBInteger i = 0; i < count; ++i) {
    const REALmethodDefinition& method = methods[i];
    char rewritten[kDeclarationBufferSize];
    WithClassParameter(rewritten, method.declaration, extension.name);
    if (method.setterFunction) {
      const char* assigning = AssigningDeclaration(rewritten);
      if (!assigning) return nullptr;
      table[made++] = ModuleEntry(method, method.setterFunction, assigning);
    }
    if (method.function) {
      // The rewritten text is in a stack buffer that the next round reuses, so the entry needs a
      // lasting copy.
      const char* declaration = PermanentCopy(rewritten);
      if (!declaration) return nullptr;
      table[made++] = ModuleEntry(method, method.function, declaration);
    }
  }
  const char* name = ModuleName(extension.name, gpartname, "ExtensionZUX");
  return name ? NewModule(name, table, made) : nullptr;
}

REALmoduleDefinition* BuildGlobalsModule(const REALmethodDefinition* methods, RBInteger count) {
  if (!methods || count <= 0) return nullptr;
  auto* table = static_cast<REALmethodDefinition*>(
      PermanentAlloc(static_cast<size_t>(count), sizeof(REALmethodDefinition)));
  const char* name = ModuleName(gpartname, "GlobalsZUX", "");
  if (!table || !name) return nullptr;
  // The flag goes on the copies only; the given table keeps its flags.
  for (RBInteger i = 0; i < count; ++i) {
    table[i] = methods[i];
    table[i].flags |= kFlagGlobalScope;
  }
  return NewModule(name, table, count);
}
