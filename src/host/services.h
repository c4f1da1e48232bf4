// Host services shared by every subsystem: exceptions, strings, text,
// array elements and file paths.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pngzux/abi.h"

// ---- Globals set by REALPluginMain

extern double rbversion_rbversion;  // host version, 0.0 until known

// ---- Exceptions

// Raises a host exception of the named class ("RuntimeException" when the
// host cannot make that class); message may be null. ErrorNumber is 0.
void RaiseException(const char* className, const char* message);
// "OutOfBoundsException" worded by the sign of value, for count elements.
void RaiseOutOfBoundsException(int64_t value, int64_t count);
// "OutOfMemoryException" with the text (host/messages.h).
void RaiseOutOfMemory(const char* message);
// "NilObjectException" with the text.
void RaiseNilObject(const char* message);
// A nil argument raises "NilObjectException" with the text and gives true:
// the caller then returns its neutral result.
template <typename Handle>
bool RefuseNil(Handle argument, const char* message) {
  if (argument) return false;
  RaiseNilObject(message);
  return true;
}

// ---- Strings

// A new host string with one reference for the caller, or null (no bytes,
// a length below 1 or above 0x7FFFFFFF). Raw or Mac Roman bytes that are all
// 7-bit are tagged ASCII.
REALstring REALBuildUnicodeString(const void* bytes, int64_t length, RBEncoding encoding);

// The bytes of a host string, held (one reference) until Release or
// destruction. Null string: no bytes, count 0.
class REALGetStringContents {
 public:
  REALGetStringContents() = default;
  explicit REALGetStringContents(REALstring string) { Take(string); }
  ~REALGetStringContents() { Release(); }
  REALGetStringContents(const REALGetStringContents&) = delete;
  REALGetStringContents& operator=(const REALGetStringContents&) = delete;

  void Take(REALstring string);
  void Release();
  const unsigned char* Bytes() const { return bytes_; }
  int32_t Count() const { return count_; }
  REALstring String() const { return string_; }

 private:
  REALstring string_ = nullptr;
  const unsigned char* bytes_ = nullptr;
  int32_t count_ = 0;
};

// The text of a host string as NUL-terminated UTF-8.
class rbText {
 public:
  explicit rbText(REALstring source);
  ~rbText();
  rbText(const rbText&) = delete;
  rbText& operator=(const rbText&) = delete;

  // Valid until the rbText is destroyed; never null.
  const char* GetUTF8();
  // Byte count of the UTF-8 text (after GetUTF8).
  int32_t Length() const { return count_ < 0 ? 0 : count_; }

 private:
  REALstring held_ = nullptr;
  bool raw_ = false;
  const char* utf8_ = nullptr;
  int32_t count_ = -1;
  REALstring converted_ = nullptr;
  REALstringData data_{};
  bool disposeData_ = false;
  char* copy_ = nullptr;
};

// ---- Arrays

// Colour element with the host language's bounds check; out is left as it
// was on every failure.
void REALGetArrayValue(REALarrayColor array, int32_t index, RBColor* color);
// Elements without a bounds check. Color: false when there is no element.
bool REALGetArrayValueColor(REALarrayColor array, RBInteger index, RBColor* color);
RBInteger REALGetArrayValueInteger(REALarrayInteger array, RBInteger index);
// One reference for the caller, or null.
REALobject REALGetArrayValueObject(REALarray array, RBInteger index);

// ---- Files (folderitem_path.cpp): the host's "NativePath", taken when it
// is this system's absolute path (platform/path.h).

// Opens a host file (which need not exist yet when writing) with a C
// library mode ("rb", "wb"). Null when the host gives no usable path or the
// file cannot be opened.
FILE* OpenFolderItem(REALfolderItem file, const char* mode);
// Absolute path of a host file in the system's own form (POSIX, in form D on
// macOS; on Windows a drive or UNC path), as UTF-8, allocated with malloc;
// the caller frees it. Null when there is none.
char* FolderItemPath(REALfolderItem file);
#if defined(_WIN32)
// The same as UTF-16.
wchar_t* WindowsFilePath(REALfolderItem file);
#else
// The same, by its POSIX name.
char* UnixFilePath(REALfolderItem file);
#endif
