#ifdef __APPLE__
// Current hosts answer a FolderItem's "NativePath"; older ones only hand out
// file-system references, which CoreFoundation turns into POSIX paths.
// macOS file systems store names decomposed, hence form D either way.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/entry_points.h"
#include "host/file_path_native.h"
#include "host/services.h"

namespace {

typedef bool (*REALFSRefFromFolderItemProc)(REALfolderItem, FSRef*, HFSUniStr255*);

// The item's reference; with a name buffer, its folder's and its name.
bool REALFSRefFromFolderItem(REALfolderItem file, FSRef* reference, HFSUniStr255* name) {
  static EntrySlot slot{"REALFSRefFromFolderItem", nullptr, nullptr};
  auto f = reinterpret_cast<REALFSRefFromFolderItemProc>(LookupEntry(slot));
  return f ? f(file, reference, name) : false;
}

// A form D copy of text, or text itself (retained) when no copy can be made.
CFStringRef Decomposed(CFStringRef text) {
  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text);
  if (!copy) return static_cast<CFStringRef>(CFRetain(text));
  CFStringNormalize(copy, kCFStringNormalizationFormD);
  return copy;
}

CFURLRef ItemURL(REALfolderItem file) {
  FSRef reference;
  if (REALFSRefFromFolderItem(file, &reference, nullptr)) {
    if (CFURLRef url = CFURLCreateFromFSRef(kCFAllocatorDefault, &reference)) return url;
  }
  // A destination need not exist yet: its folder's reference and its name.
  HFSUniStr255 name;
  memset(&name, 0, sizeof name);
  if (!REALFSRefFromFolderItem(file, &reference, &name)) return nullptr;
  CFURLRef parent = CFURLCreateFromFSRef(kCFAllocatorDefault, &reference);
  if (!parent) return nullptr;
  const CFIndex units = name.length < 255 ? name.length : 255;
  CFStringRef leaf =
      units > 0 ? CFStringCreateWithCharacters(kCFAllocatorDefault, name.unicode, units) : nullptr;
  if (!leaf) {
    CFRelease(parent);
    return nullptr;
  }
  CFStringRef decomposed = Decomposed(leaf);
  CFRelease(leaf);
  CFURLRef url =
      CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, parent, decomposed, false);
  CFRelease(decomposed);
  CFRelease(parent);
  return url;
}

// The text as UTF-8 in a malloc'd buffer, or null.
char* UTF8Of(CFStringRef text) {
  char* result = nullptr;
  const CFIndex units = CFStringGetLength(text);
  // A UTF-16 unit takes at most 6 bytes in the conversion's worst case.
  if (units >= 1 && units <= (INT32_MAX - 20) / 6) {
    result = static_cast<char*>(calloc(static_cast<size_t>(units) * 6 + 20, 1));
    if (result && !CFStringGetCString(text, result, units * 6 + 10, kCFStringEncodingUTF8)) {
      free(result);
      result = nullptr;
    }
  }
  return result;
}

// Form D of an absolute UTF-8 path, or null.
char* DecomposedPath(const char* utf8) {
  if (utf8[0] != '/') return nullptr;
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
  if (!text) return nullptr;
  CFStringRef decomposed = Decomposed(text);
  CFRelease(text);
  char* result = UTF8Of(decomposed);
  CFRelease(decomposed);
  return result;
}

}  // namespace

char* UnixFilePath(REALfolderItem file) {
  if (!file) return nullptr;
  if (char* native = NativePathUTF8(file)) {
    char* result = DecomposedPath(native);
    free(native);
    return result;
  }
  CFURLRef url = ItemURL(file);
  if (!url) return nullptr;
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  CFRelease(url);
  if (!path) return nullptr;
  CFStringRef decomposed = Decomposed(path);
  CFRelease(path);
  char* result = UTF8Of(decomposed);
  CFRelease(decomposed);
  return result;
}
#endif
