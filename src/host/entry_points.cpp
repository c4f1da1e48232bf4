/*
 * Wraps each host function in a C++ function that finds its address by name and forwards the call.
 * A wrapper owns a static slot; Find passes it to LookupEntry, which returns the kept address or
 * asks gResolver, and casts the answer to the function's type. gResolver must therefore be set
 * before the wrappers can reach the host. HostLenB is the exception: it gets its function through
 * REALLoadGlobalMethod and keeps it in its own atomic.
 */
#include "host/entry_points.h"

// While this is null every lookup of a slot not yet filled fails, but nothing is recorded, so
// calls made after it is set succeed normally.
REALResolver gResolver = nullptr;

namespace {

// The cast is unchecked: Proc must match the signature of the host function named in the slot, or
// the call goes wrong at run time without a compile error.
template <typename Proc>
Proc Find(EntrySlot& slot) {
  return reinterpret_cast<Proc>(LookupEntry(slot));
}

}  // namespace

// Tries the kept address, then the name, then the fallback. When a 32-bit build finds no
// "REALSetPropValueInteger" but does find "REALSetPropValueInt", the second address fills the slot
// and neither name is asked for again. If both fail, the slot stays null and both are asked on the
// next call.
void* LookupEntry(EntrySlot& slot) {
  // Acquire pairs with the release store below, so a thread that sees the address also sees what
  // the storing thread did before it.
  if (void* kept = slot.function.load(std::memory_order_acquire)) return kept;
  if (!gResolver) return nullptr;
  void* found = gResolver(slot.name);
  if (!found && slot.fallback) found = gResolver(slot.fallback);
  if (found) slot.function.store(found, std::memory_order_release);
  return found;
}

// Declares the slot inside the wrapper that uses it. The static keeps the address between calls; a
// plain local would ask the resolver every time.
#define ENTRY(var, name) \
  static EntrySlot var { name, nullptr, nullptr }
#define ENTRY2(var, name, fallback) \
  static EntrySlot var { name, fallback, nullptr }

bool REALGetRBVersion(double* version) {
  ENTRY(slot, "REALGetRBVersion");
  auto f = Find<REALGetRBVersionProc>(slot);
  if (!f) return false;
  *version = f();
  return true;
}

void RegisterPluginVersion(RBInteger version) {
  ENTRY(slot, "RegisterPluginVersion");
  if (auto f = Find<RegisterPluginVersionProc>(slot)) f(version);
}

// True means the record was handed over, not that the host accepted it, since the host function's
// result is not looked at. The other three registration wrappers work the same way.
bool PluginRegisterClass(REALclassDefinition* record) {
  ENTRY(slot, "PluginRegisterClass");
  auto f = Find<PluginRegisterClassProc>(slot);
  if (!f) return false;
  f(record);
  return true;
}

bool PluginRegisterClassExtension(REALclassDefinition* record) {
  ENTRY(slot, "PluginRegisterClassExtension");
  auto f = Find<PluginRegisterClassProc>(slot);
  if (!f) return false;
  f(record);
  return true;
}

bool PluginRegisterModule(REALmoduleDefinition* record) {
  ENTRY(slot, "PluginRegisterModule");
  auto f = Find<PluginRegisterModuleProc>(slot);
  if (!f) return false;
  f(record);
  return true;
}

bool PluginRegisterMethod(REALmethodDefinition* record) {
  ENTRY(slot, "PluginRegisterMethod");
  auto f = Find<PluginRegisterMethodProc>(slot);
  if (!f) return false;
  f(record);
  return true;
}

void REALLockObject(REALobject object) {
  ENTRY(slot, "REALLockObject");
  if (!object) return;
  if (auto f = Find<REALLockObjectProc>(slot)) f(object);
}

void REALUnlockObject(REALobject object) {
  ENTRY(slot, "REALUnlockObject");
  if (!object) return;
  // Unlocking has the same signature as locking, so the lock's function type serves for both; only
  // the slot's name tells them apart.
  if (auto f = Find<REALLockObjectProc>(slot)) f(object);
}

void REALLockString(REALstring string) {
  ENTRY(slot, "REALLockString");
  if (!string) return;
  if (auto f = Find<REALLockStringProc>(slot)) f(string);
}

void REALUnlockString(REALstring string) {
  ENTRY(slot, "REALUnlockString");
  if (!string) return;
  if (auto f = Find<REALLockStringProc>(slot)) f(string);
}

REALobject PluginNewInstance(const char* className) {
  ENTRY(slot, "PluginNewInstance");
  auto f = Find<PluginNewInstanceProc>(slot);
  return f ? f(className) : nullptr;
}

REALeventHandler GetEventInstance(REALobject object, RBWord hostSlot) {
  ENTRY(slot, "GetEventInstance");
  auto f = Find<GetEventInstanceProc>(slot);
  return f ? f(object, hostSlot) : nullptr;
}

// A false result leaves *raised unwritten, so a caller must test the result, or preset the
// pointer, before reading it.
bool REALCallFunctionWithExceptionHandler(void (*callback)(void*), void* data, REALobject* raised) {
  ENTRY(slot, "REALCallFunctionWithExceptionHandler");
  auto f = Find<REALCallFunctionWithExceptionHandlerProc>(slot);
  if (!f) return false;
  *raised = f(callback, data);
  return true;
}

void RuntimeRaiseException(REALobject exception) {
  ENTRY(slot, "RuntimeRaiseException");
  if (auto f = Find<RuntimeRaiseExceptionProc>(slot)) f(exception);
}

bool REALSetPropValueString(REALobject object, const char* name, REALstring value) {
  ENTRY(slot, "REALSetPropValueString");
  auto f = Find<REALSetPropValueStringProc>(slot);
  // The host answers with a number; the comparison turns any nonzero value into true.
  return f && f(object, name, value) != 0;
}

bool REALSetPropValueInteger(REALobject object, const char* name, RBInteger value) {
  ENTRY2(slot, "REALSetPropValueInteger", Only32Bit("REALSetPropValueInt"));
  auto f = Find<REALSetPropValueIntegerProc>(slot);
  return f && f(object, name, value) != 0;
}

bool REALSetPropValueDouble(REALobject object, const char* name, double value) {
  ENTRY(slot, "REALSetPropValueDouble");
  auto f = Find<REALSetPropValueDoubleProc>(slot);
  return f && f(object, name, value) != 0;
}

bool REALGetPropValueBool(REALobject object, const char* name, bool* value) {
  ENTRY(slot, "REALGetPropValueBool");
  auto f = Find<REALGetPropValueBoolProc>(slot);
  // The host writes one byte, so it goes into a local of that type first. This keeps *value
  // untouched on failure and turns any nonzero byte into true.
  RBBoolean read = 0;
  if (!f || !f(object, name, &read)) return false;
  *value = read != 0;
  return true;
}

bool REALGetPropValueInteger(REALobject object, const char* name, RBInteger* value) {
  ENTRY2(slot, "REALGetPropValueInteger", Only32Bit("REALGetPropValueInt"));
  auto f = Find<REALGetPropValueIntegerProc>(slot);
  // The caller's pointer goes directly to the host, so what *value holds after a failed call is up
  // to the host.
  return f ? f(object, name, value) : false;
}

bool REALGetPropValueDouble(REALobject object, const char* name, double* value) {
  ENTRY(slot, "REALGetPropValueDouble");
  auto f = Find<REALGetPropValueDoubleProc>(slot);
  return f ? f(object, name, value) : false;
}

bool REALGetPropValueString(REALobject object, const char* name, REALstring* value) {
  ENTRY(slot, "REALGetPropValueString");
  auto f = Find<REALGetPropValueStringProc>(slot);
  return f && f(object, name, value) != 0;
}

REALobjectType pluginObjectType(const char* className) {
  ENTRY(slot, "pluginObjectType");
  auto f = Find<pluginObjectTypeProc>(slot);
  return f ? f(className) : nullptr;
}

// The address found is not kept here: each call asks the host again, so a caller that needs the
// method often should hold on to it.
void* REALLoadObjectMethod(REALobject object, const char* declaration) {
  ENTRY(slot, "REALLoadObjectMethod");
  auto f = Find<REALLoadObjectMethodProc>(slot);
  return f ? f(object, declaration) : nullptr;
}

void* REALLoadGlobalMethod(const char* module, const char* declaration) {
  ENTRY(slot, "REALLoadGlobalMethod");
  auto f = Find<REALLoadGlobalMethodProc>(slot);
  return f ? f(module, declaration) : nullptr;
}

REALstring REALBuildString(const void* bytes, RBInteger count) {
  ENTRY(slot, "REALBuildString");
  auto f = Find<REALBuildStringProc>(slot);
  return f ? f(bytes, count) : nullptr;
}

// True says only that the host function was called. The string is passed on without a null test.
bool REALSetStringEncoding(REALstring string, RBEncoding encoding) {
  ENTRY(slot, "REALSetStringEncoding");
  auto f = Find<REALSetStringEncodingProc>(slot);
  if (!f) return false;
  f(string, encoding);
  return true;
}

bool REALGetStringEncoding(REALstring string, RBEncoding* encoding) {
  ENTRY(slot, "REALGetStringEncoding");
  auto f = Find<REALGetStringEncodingProc>(slot);
  if (!f) return false;
  *encoding = f(string);
  return true;
}

REALstring REALConvertString(REALstring string, RBEncoding encoding) {
  ENTRY(slot, "REALConvertString");
  auto f = Find<REALConvertStringProc>(slot);
  return f ? f(string, encoding) : nullptr;
}

const char* StringGetCString(REALstring string) {
  ENTRY(slot, "StringGetCString");
  auto f = Find<StringGetCStringProc>(slot);
  return f ? f(string) : nullptr;
}

bool PluginGetStringData(REALstring string, RBEncoding encoding, REALstringData* record) {
  ENTRY(slot, "PluginGetStringData");
  auto f = Find<PluginGetStringDataProc>(slot);
  return f ? f(string, encoding, record) : false;
}

void PluginDisposeStringData(REALstringData* record) {
  ENTRY(slot, "PluginDisposeStringData");
  if (auto f = Find<PluginDisposeStringDataProc>(slot)) f(record);
}

// Looks LenB up by its declaration with a null module and keeps it after the first success. A
// result of 0 can mean an empty string or no function. Threads racing here may both look it up,
// and each stores what it found.
RBInteger HostLenB(REALstring string) {
  static std::atomic<LenBProc> kept{nullptr};
  LenBProc lenB = kept.load(std::memory_order_acquire);
  if (!lenB) {
    lenB = reinterpret_cast<LenBProc>(REALLoadGlobalMethod(nullptr, kLenBDeclaration));
    if (lenB) kept.store(lenB, std::memory_order_release);
  }
  return lenB ? lenB(string) : 0;
}

RBInteger RuntimeUBound(REALarray array) {
  ENTRY(slot, "RuntimeUBound");
  auto f = Find<RuntimeUBoundProc>(slot);
  // With -1 as the upper bound, a loop from 0 to the bound runs zero times and REALGetArrayValue
  // rejects every index.
  return f ? f(array) : -1;
}

REALmemoryBlock newMemoryBlock(RBInteger size) {
  ENTRY(slot, "newMemoryBlock");
  auto f = Find<newMemoryBlockProc>(slot);
  return f ? f(size) : nullptr;
}

void* memoryBlockGetPtr(REALmemoryBlock block) {
  ENTRY(slot, "memoryBlockGetPtr");
  auto f = Find<memoryBlockGetPtrProc>(slot);
  return f && block ? f(block) : nullptr;
}

RBInteger memoryBlockGetSize(REALmemoryBlock block) {
  ENTRY(slot, "memoryBlockGetSize");
  auto f = Find<memoryBlockGetSizeProc>(slot);
  // A null block also gives -1, which stays distinct from the 0 of an empty block.
  return f && block ? f(block) : -1;
}

REALpicture newPicture(RBInteger width, RBInteger height, RBInteger depth) {
  ENTRY(slot, "newPicture");
  auto f = Find<newPictureProc>(slot);
  return f ? f(width, height, depth) : nullptr;
}

REALpicture REALGetPictureMask(REALpicture picture, bool create) {
  ENTRY(slot, "REALGetPictureMask");
  auto f = Find<REALGetPictureMaskProc>(slot);
  return f && picture ? f(picture, create) : nullptr;
}

REALgraphics pluginPictureGraphicsGetter(REALpicture picture) {
  ENTRY(slot, "pluginPictureGraphicsGetter");
  auto f = Find<pluginPictureGraphicsGetterProc>(slot);
  return f && picture ? f(picture) : nullptr;
}

// The picture is not tested for null here, unlike in the two getters above, so callers check it
// first.
bool REALLockPictureDescription(REALpicture picture, REALpictureDescription* description, uint32_t kind) {
  ENTRY(slot, "REALLockPictureDescription");
  auto f = Find<REALLockPictureDescriptionProc>(slot);
  return f ? f(picture, description, kind) != 0 : false;
}

void unlockPictureDescription(REALpicture picture) {
  ENTRY(slot, "unlockPictureDescription");
  if (auto f = Find<unlockPictureDescriptionProc>(slot)) f(picture);
}

void REALPictureClearCache(REALpicture picture) {
  ENTRY(slot, "REALPictureClearCache");
  if (auto f = Find<REALPictureClearCacheProc>(slot)) f(picture);
}
