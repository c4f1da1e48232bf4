// Modules that hosts from 2013.0 up to 3000.0 take in place of a class
// extension and of single global methods. Everything built here is handed
// to the host, which keeps it for the life of the process: it lives in
// permanent storage (plugin/permanent.h) and is never freed.
#pragma once

#include "pngzux/abi.h"

// Size of the buffer a rewritten declaration is built in; longer text is cut.
constexpr size_t kDeclarationBufferSize = 1000;
// Module names are cut to this many characters.
constexpr size_t kModuleNameMax = 99;

// The declaration with the extended object as its first parameter
// ("Count as Integer" -> "Count(extends ref as Folderitem) as Integer"),
// built in a buffer of kDeclarationBufferSize bytes; null when the storage
// is used up.
char* AddClassParameter(const char* declaration, const char* className);
// The assigning form of a rewritten setter declaration
// ("Count(extends ref as Folderitem) as Integer" ->
// "Count(extends ref as Folderitem, assigns value as Integer)"); null when
// the storage is used up.
char* AssigningDeclaration(const char* declaration);

// The extension's methods as module "<class><part>ExtensionZUX": a function
// entry per function, a setter entry per setter, flags plus 0x10. Null when
// the extension has no methods or the storage is used up.
REALmoduleDefinition* BuildExtensionModule(const REALclassDefinition& extension);
// The global methods as module "<part>GlobalsZUX", flags plus 0x10. Null
// when the storage is used up.
REALmoduleDefinition* BuildGlobalsModule(const REALmethodDefinition* methods, RBInteger count);
