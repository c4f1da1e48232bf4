/*
 * Carries out a save through Win32: the bytes go to a new file named after the resolved target,
 * and a commit moves that file over it. Open settles links, refusals and files written in place
 * first, then creates the temporary file and hands stream and names to the record. Win32 wants
 * wide strings while the record keeps UTF-8, so names are narrowed on the way in and widened again
 * when Replace or Remove runs.
 */
#ifdef _WIN32
#include "writer/atomic_file.h"

#include "writer/atomic_file_flow.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxNameTries = 100;

// The length -1 makes the count include the terminator, which the last resize drops: "é.png" is 6
// UTF-8 bytes, the count is 6 and the result has 5 characters. Invalid UTF-8 gives an empty
// string, which Open takes as a failed open.
std::wstring Wide(const char* utf8) {
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &wide[0], count);
  wide.resize(static_cast<size_t>(count - 1));
  return wide;
}

// The result comes from malloc because FinishAtomicFile releases the record's names with free;
// null makes HoldAtomicFile give the save up.
char* Narrow(const std::wstring& wide) {
  int count = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return nullptr;
  char* utf8 = static_cast<char*>(malloc(static_cast<size_t>(count)));
  if (utf8) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8, count, nullptr, nullptr);
  return utf8;
}

// The file a save replaces, symbolic links followed, when it exists.
std::wstring FinalPath(const std::wstring& path) {
  // Asks for attributes only and shares everything, so a file in use elsewhere can still be
  // resolved; backup semantics lets a folder open too. A path that doesn't exist yet is kept as
  // given.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed, terminator included. A path of 300 characters returns 301 against MAX_PATH's 260, and
  // the second call then returns 300.
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  return final;
}

bool Sync(FILE* stream) { return _commit(_fileno(stream)) == 0; }
bool Replace(const char* temporary, const char* target) {
  // Write-through holds the return until the move has reached the disk.
  return MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void Remove(const char* temporary) { DeleteFileW(Wide(temporary).c_str()); }

constexpr AtomicFileCalls kCalls{Sync, Replace, Remove};

FILE* WriteDirectly(AtomicFile& file, const std::wstring& target) {
  FILE* stream = _wfopen(target.c_str(), L"wb");
  if (!stream) return nullptr;
  file.target = Narrow(target);
  // The null name is what tells FinishAtomicFile to skip the sync, the move and the removal.
  file.temporary = nullptr;
  return stream;
}


FILE* Open(AtomicFile& file, const char* path) {
  std::wstring target = Wide(path);
  if (target.empty()) return nullptr;
  target = FinalPath(target);
  DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  // A read-only file stays refused, as opening it for writing would be.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return nullptr;
  if (exists) {
    // A device or pipe cannot be replaced by a rename; a file with other
    // names (hard links) is written in place, or they would keep the old
    // image.
    HANDLE probe = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    // A target that cannot be probed counts as unknown and is therefore written in place.
    DWORD type = probe == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool linked = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &information) &&
                        information.nNumberOfLinks > 1;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    if (type != FILE_TYPE_DISK || linked) return WriteDirectly(file, target);
  }

  static unsigned count = 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  // CREATE_NEW never opens a file that is already there. Only a name already taken is tried again,
  // with the next count; another error, such as a folder that refuses new files, ends the loop and
  // the target is written directly.
  for (int attempt = 0; attempt < kMaxNameTries && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++count) + L"-" + std::to_wstring(GetTickCount()) + L".tmp";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return WriteDirectly(file, target);
  // Ownership moves on with each step: the descriptor takes over the handle, then the stream takes
  // over the descriptor. Each failure below closes only the current owner, before the deletion,
  // since the handle was opened without sharing.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileW(temporary.c_str());
    return nullptr;
  }
  FILE* stream = _fdopen(fd, "wb");
  if (!stream) {
    _close(fd);
    DeleteFileW(temporary.c_str());
    return nullptr;
  }
  FILE* held = HoldAtomicFile(file, stream, Narrow(target), Narrow(temporary), kCalls);
  // Without its name in the record the file could not be removed later.
  if (!held) DeleteFileW(temporary.c_str());
  return held;
}

}  // namespace

FILE* OpenAtomicFile(AtomicFile& file, const char* path) { return OpenAtomicFileWith(file, path, Open); }

bool CommitAtomicFile(AtomicFile& file, FILE* stream) { return FinishAtomicFile(file, stream, true, kCalls); }

void DiscardAtomicFile(AtomicFile& file, FILE* stream) { FinishAtomicFile(file, stream, false, kCalls); }
#endif
