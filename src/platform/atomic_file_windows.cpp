#ifdef _WIN32
#include "platform/atomic_file.h"

#include "platform/atomic_file_flow.h"
#include "platform/utf16.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxNameTries = 100;
// Another program (a viewer, a virus scanner, a second save) may hold the
// destination open for a moment: the rename waits this long for it.
constexpr DWORD kRenameWaitMs = 3000;
constexpr DWORD kRenamePauseMs = 50;

std::wstring Wide(const char* utf8) {
  wchar_t* wide = WidenedUTF8(utf8);
  if (!wide) return std::wstring();
  std::wstring copy(wide);
  free(wide);
  return copy;
}

// The file a save replaces, symbolic links followed, when it exists.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, &final[0], static_cast<DWORD>(final.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  return final;
}

std::wstring Folder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring SystemTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  std::wstring path(folder, length);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Marks an open file to be deleted when its last handle closes, or takes
// the mark back.
bool DeleteOnClose(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Takes the mark back; also true when there was none to take (a file
// system that could not mark it).
bool KeepOnClose(HANDLE handle) {
  if (DeleteOnClose(handle, false)) return true;
  FILE_STANDARD_INFO standard{};
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
         !standard.DeletePending;
}

// A temporary file in folder, open for reading and writing and marked to
// go when it closes: a crash leaves nothing. Its name, short whatever the
// destination is called, is kept in `name`.
HANDLE OpenTemporary(const std::wstring& folder, std::wstring& name) {
  if (folder.empty()) return INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    char leaf[kTemporaryLeafSize];
    TemporaryLeaf(leaf, GetCurrentProcessId(), GetTickCount());
    name = folder + L"\\" + Wide(leaf);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      DeleteOnClose(handle, true);
      return handle;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  name.clear();
  return INVALID_HANDLE_VALUE;
}

// The calls of the copy, on file handles.
HANDLE Handle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}
bool ReadAt(intptr_t file, uint64_t offset, void* bytes, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!ReadFile(Handle(file), to, static_cast<DWORD>(count), &got, &at) || got == 0) return false;
    to += got;
    offset += got;
    count -= got;
  }
  return true;
}
bool WriteAt(intptr_t file, uint64_t offset, const void* bytes, size_t count) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    if (!WriteFile(Handle(file), from, static_cast<DWORD>(count), &put, &at) || put == 0) return false;
    from += put;
    offset += put;
    count -= put;
  }
  return true;
}
bool Resize(intptr_t file, uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(Handle(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(Handle(file));
}
bool Size(intptr_t file, uint64_t& size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(Handle(file), &length)) return false;
  size = static_cast<uint64_t>(length.QuadPart);
  return true;
}
bool Sync(intptr_t file) { return FlushFileBuffers(Handle(file)) != 0; }

constexpr CopyCalls kCopyCalls{ReadAt, WriteAt, Resize, Size, Sync};

intptr_t StreamHandle(FILE* stream) { return _get_osfhandle(_fileno(stream)); }

bool Transient(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Renames temporary over target, waiting a bounded time for a program that
// holds target open.
bool Rename(const wchar_t* temporary, const wchar_t* target) {
  for (DWORD waited = 0;; waited += kRenamePauseMs) {
    if (MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (!Transient(GetLastError()) || waited >= kRenameWaitMs) return false;
    Sleep(kRenamePauseMs);
  }
}

FILE* WriteDirectly(AtomicFile& file, const std::wstring& target) {
  FILE* stream = _wfopen(target.c_str(), L"wb");
  if (!stream) return nullptr;
  file.target = NarrowedUTF16(target.c_str());
  file.route = kAtomicDirect;
  return stream;
}

// What an open holds until the record takes it.
struct Opened {
  HANDLE held = INVALID_HANDLE_VALUE, temporary = INVALID_HANDLE_VALUE;
  ~Opened() {
    if (temporary != INVALID_HANDLE_VALUE) CloseHandle(temporary);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
};

}  // namespace

FILE* atomic_file_detail::OpenPlatformFile(AtomicFile& file, const char* path) {
  std::wstring target = Wide(path);
  if (target.empty()) return nullptr;
  target = FinalPath(target);
  const std::wstring folder = Folder(target), systemFolder = SystemTemporaryFolder();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  file.existed = attributes != INVALID_FILE_ATTRIBUTES;
  if (!file.existed && GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
  if (file.existed && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  // A read-only file stays refused, as opening it for writing would be.
  if (file.existed && (attributes & FILE_ATTRIBUTE_READONLY)) {
    errno = EACCES;
    return nullptr;
  }
  bool copy = false;
  if (file.existed) {
    // A device or pipe cannot be replaced by a rename; a file with other
    // names (hard links) keeps its place, or they would keep the old image.
    HANDLE probe = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               0, nullptr);
    DWORD type = probe == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION information{};
    copy = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &information) &&
           information.nNumberOfLinks > 1;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    if (type != FILE_TYPE_DISK) return WriteDirectly(file, target);
  }

  Opened opened;
  std::wstring name;
  opened.temporary = OpenTemporary(folder, name);
  // A folder that takes no new file: the destination keeps its place.
  if (opened.temporary == INVALID_HANDLE_VALUE && file.existed) {
    copy = true;
    opened.temporary = OpenTemporary(systemFolder, name);
  }
  if (opened.temporary == INVALID_HANDLE_VALUE) return nullptr;
  if (file.existed) {
    // Asks what opening it for writing would have asked; a file copied into
    // stays open until then. Another program holding it for a moment only
    // delays the rename.
    opened.held = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened.held == INVALID_HANDLE_VALUE && (copy || !Transient(GetLastError()))) {
      errno = EACCES;
      return nullptr;
    }
    if (!copy && opened.held != INVALID_HANDLE_VALUE) {
      CloseHandle(opened.held);
      opened.held = INVALID_HANDLE_VALUE;
    }
  }

  file.target = NarrowedUTF16(target.c_str());
  file.temporary = NarrowedUTF16(name.c_str());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(opened.temporary), _O_RDWR | _O_BINARY);
  FILE* stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (fd >= 0) opened.temporary = INVALID_HANDLE_VALUE;  // the descriptor owns it now
  if (!file.target || !file.temporary || !stream) {
    if (stream)
      fclose(stream);
    else if (fd >= 0)
      _close(fd);
    EmptyAtomicFile(file);
    return nullptr;
  }
  file.route = copy ? kAtomicCopy : kAtomicReplace;
  if (opened.held != INVALID_HANDLE_VALUE) {
    file.holding = true;
    file.held = reinterpret_cast<intptr_t>(opened.held);
    opened.held = INVALID_HANDLE_VALUE;
  }
  return stream;
}

// Closes the stream (the temporary file goes with it unless it took the
// destination's place) and what the record holds.
bool atomic_file_detail::FinishPlatformFile(AtomicFile& file, FILE* stream, bool keep) {
  bool written = keep && stream != nullptr;
  bool rename = false;
  if (stream) {
    if (written) written = ferror(stream) == 0 && fflush(stream) == 0;
    const intptr_t handle = StreamHandle(stream);
    if (written && file.route == kAtomicReplace)
      rename = written = Sync(handle) && KeepOnClose(reinterpret_cast<HANDLE>(handle));
    uint64_t size = 0;
    if (written && file.route == kAtomicCopy)
      written = Size(handle, size) && CopyIntoPlace(file.held, handle, size, kCopyCalls);
    // Written directly, the last bytes may only reach the file here; a
    // temporary file was flushed before its bytes took the place.
    if (fclose(stream) != 0 && file.route == kAtomicDirect) written = false;
  }
  wchar_t* temporary = file.temporary ? WidenedUTF8(file.temporary) : nullptr;
  wchar_t* target = file.target ? WidenedUTF8(file.target) : nullptr;
  if (rename) written = temporary && target && Rename(temporary, target);
  // Gone with its handle, unless marking it failed or it was kept for the
  // rename.
  if (temporary && (!written || !rename)) DeleteFileW(temporary);
  free(temporary);
  free(target);
  if (file.holding) CloseHandle(reinterpret_cast<HANDLE>(file.held));
  EmptyAtomicFile(file);
  return written;
}

#endif
