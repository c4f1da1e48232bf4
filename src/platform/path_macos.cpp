#ifdef __APPLE__
// A POSIX path on macOS, put into form D with the host process's
// CoreFoundation (found at run time: the plugin links no framework).
#include <dlfcn.h>

#include "platform/decomposed_path.h"
#include "platform/path.h"
#include "platform/process_functions.h"

namespace {

template <typename F>
bool FindIn(void* library, F* slot, const char* name) {
  *slot = reinterpret_cast<F>(library ? dlsym(library, name) : FindInProcess(name));
  return *slot != nullptr;
}

bool FindCoreFoundationIn(void* library, CoreFoundationCalls* calls) {
  return FindIn(library, &calls->createWithBytes, "CFStringCreateWithBytes") &&
         FindIn(library, &calls->createMutableCopy, "CFStringCreateMutableCopy") &&
         FindIn(library, &calls->normalize, "CFStringNormalize") &&
         FindIn(library, &calls->getLength, "CFStringGetLength") &&
         FindIn(library, &calls->getCString, "CFStringGetCString") &&
         FindIn(library, &calls->release, "CFRelease");
}

// Every host on macOS has CoreFoundation loaded; should one not, the
// system's copy is loaded (it is part of every macOS).
bool FindCoreFoundation(CoreFoundationCalls* calls) {
  if (FindCoreFoundationIn(nullptr, calls)) return true;
  void* library =
      dlopen("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation", RTLD_LAZY | RTLD_LOCAL);
  return library && FindCoreFoundationIn(library, calls);
}

}  // namespace

char* AbsoluteFilePath(const char* native) {
  static ProcessFunctions<CoreFoundationCalls, FindCoreFoundation> coreFoundation;
  return DecomposedPath(native, coreFoundation.Get());
}
#endif
