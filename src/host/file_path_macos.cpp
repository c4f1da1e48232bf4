#ifdef __APPLE__
// The host names a file by its "NativePath", a POSIX path on macOS. Its file
// systems store names decomposed, so the path is put into form D with the
// host process's CoreFoundation (found at run time: the plugin links no
// framework).
#include <dlfcn.h>

#include <cstdlib>

#include "host/decomposed_path.h"
#include "host/file_path_native.h"
#include "host/process_functions.h"
#include "host/services.h"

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

char* UnixFilePath(REALfolderItem file) {
  static ProcessFunctions<CoreFoundationCalls, FindCoreFoundation> coreFoundation;
  char* native = NativePathUTF8(file);
  if (!native) return nullptr;
  char* result = DecomposedPath(native, coreFoundation.Get());
  free(native);
  return result;
}
#endif
