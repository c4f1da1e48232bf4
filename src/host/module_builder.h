// Modules that hosts from 2013.0 up to 3000.0 take in place of a class
// extension and of single global methods. Everything built here is handed
// to the host, which keeps it for the life of the process: nothing is freed.
#pragma once

#include "host/abi.h"

// Size of the buffer a rewritten declaration is built in; longer text is cut.
constexpr size_t kDeclarationBufferSize = 1000;
// Module names are cut to this many characters.
constexpr size_t kModuleNameMax = 99;

// The declaration with the extended object as its first parameter
// ("Count as Integer" -> "Count(extends ref as Folderitem) as Integer"),
// allocated with malloc; null when the allocation fails.
char* AddClassParameter(const char* declaration, const char* className);
// The assigning form of a rewritten setter declaration
// ("Count(extends ref as Folderitem) as Integer" ->
// "Count(extends ref as Folderitem, assigns value as Integer)"), allocated
// with malloc; null when the allocation fails.
char* AssigningDeclaration(const char* declaration);

// The extension's methods as module "<class><part>ExtensionZUX": a function
// entry per function, a setter entry per setter, flags plus 0x10. Null when
// the extension has no methods or an allocation fails (then nothing built
// so far is kept).
REALmoduleDefinition* BuildExtensionModule(const REALclassDefinition& extension);
// The global methods as module "<part>GlobalsZUX", flags plus 0x10. Null
// when an allocation fails.
REALmoduleDefinition* BuildGlobalsModule(const REALmethodDefinition* methods, RBInteger count);
