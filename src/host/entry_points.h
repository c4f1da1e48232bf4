// Host entry points, looked up by name through the resolver on first use.
// A pointer is kept after the first successful lookup; after a null answer
// the next use asks again. Safe from several host threads at once (a
// preemptive Xojo thread may make its first call while another does). A missing entry point is no error: each
// wrapper then gives a neutral result (null, 0, false, output unchanged).
#pragma once

#include <atomic>

#include "pngzux/abi.h"

extern REALResolver gResolver;

// A fallback name that only 32-bit hosts resolve: 64-bit builds never ask for it.
constexpr const char* Only32Bit(const char* name) { return sizeof(void*) == 4 ? name : nullptr; }

// Finds an entry point by name (then by its fallback name); keeps it once found.
// Two threads asking at once both ask the resolver and keep the same answer.
struct EntrySlot {
  const char* name;
  const char* fallback;
  std::atomic<void*> function;
};
void* LookupEntry(EntrySlot& slot);

// True and the version when the host answers "REALGetRBVersion".
bool REALGetRBVersion(double* version);
void RegisterPluginVersion(RBInteger version);
// Each returns false when the host lacks the entry point.
bool PluginRegisterClass(REALclassDefinition* record);
bool PluginRegisterClassExtension(REALclassDefinition* record);
bool PluginRegisterModule(REALmoduleDefinition* record);
bool PluginRegisterMethod(REALmethodDefinition* record);

// Reference counts; a null reference is skipped.
void REALLockObject(REALobject object);
void REALUnlockObject(REALobject object);
void REALLockString(REALstring string);
void REALUnlockString(REALstring string);

REALobject PluginNewInstance(const char* className);
REALeventHandler GetEventInstance(REALobject object, RBWord hostSlot);
// callback(data) inside the host's exception handler: *raised is what it
// raised (one reference for the caller), or null. False, and nothing run,
// when the host lacks the entry point.
bool REALCallFunctionWithExceptionHandler(void (*callback)(void*), void* data, REALobject* raised);
void RuntimeRaiseException(REALobject exception);
// The setters: true when the host set the property (it answers false for
// an object without a property of that name and type).
bool REALSetPropValueString(REALobject object, const char* name, REALstring value);
// Looked up under "REALSetPropValueInt" (32-bit builds only) when the first
// name is missing.
bool REALSetPropValueInteger(REALobject object, const char* name, RBInteger value);
bool REALSetPropValueDouble(REALobject object, const char* name, double value);
bool REALGetPropValueBool(REALobject object, const char* name, bool* value);
// Looked up under "REALGetPropValueInt" (32-bit builds only) when the first
// name is missing.
bool REALGetPropValueInteger(REALobject object, const char* name, RBInteger* value);
bool REALGetPropValueDouble(REALobject object, const char* name, double* value);
bool REALGetPropValueString(REALobject object, const char* name, REALstring* value);
REALobjectType pluginObjectType(const char* className);
void* REALLoadObjectMethod(REALobject object, const char* declaration);
void* REALLoadGlobalMethod(const char* module, const char* declaration);

REALstring REALBuildString(const void* bytes, RBInteger count);
// False when the host lacks the entry point.
bool REALSetStringEncoding(REALstring string, RBEncoding encoding);
bool REALGetStringEncoding(REALstring string, RBEncoding* encoding);
REALstring REALConvertString(REALstring string, RBEncoding encoding);
const char* StringGetCString(REALstring string);
bool PluginGetStringData(REALstring string, RBEncoding encoding, REALstringData* record);
void PluginDisposeStringData(REALstringData* record);
// LenB of the host language; 0 when the host has no such function.
RBInteger HostLenB(REALstring string);

// -1 (no elements) when the host lacks "RuntimeUBound".
RBInteger RuntimeUBound(REALarray array);

REALmemoryBlock newMemoryBlock(RBInteger size);
void* memoryBlockGetPtr(REALmemoryBlock block);
// The block's size in bytes, or -1 when the host cannot tell.
RBInteger memoryBlockGetSize(REALmemoryBlock block);

REALpicture newPicture(RBInteger width, RBInteger height, RBInteger depth);
REALpicture REALGetPictureMask(REALpicture picture, bool create);
REALgraphics pluginPictureGraphicsGetter(REALpicture picture);
bool REALLockPictureDescription(REALpicture picture, REALpictureDescription* description, uint32_t kind);
void unlockPictureDescription(REALpicture picture);
void REALPictureClearCache(REALpicture picture);
