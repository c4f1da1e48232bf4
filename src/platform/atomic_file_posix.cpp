#ifndef _WIN32
#include "platform/atomic_file.h"

#include "platform/atomic_file_flow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path
constexpr int kMaxNameTries = 100;
// A temporary file that replaces an existing one starts private and gets
// the destination's mode just before it takes its place.
constexpr mode_t kPrivateMode = 0600;
// A new file: what fopen gives, 0666 less the umask.
constexpr mode_t kNewFileMode = 0666;

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: symbolic links followed, also one whose target
// does not exist yet (the save creates it), so that a link stays a link.
bool FollowLinks(std::string& path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[PATH_MAX];
    ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
    if (length <= 0) return false;
    // A target that fills the buffer may have been cut short: no path to follow.
    if (static_cast<size_t>(length) >= sizeof link - 1) {
      errno = ENAMETOOLONG;
      return false;
    }
    link[length] = '\0';
    path = link[0] == '/' ? std::string(link) : Folder(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// A new name in folder for a temporary file, malloc'd (null when memory runs
// out).
char* NamedTemporary(const char* folder) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return TemporaryPath(folder, '/', static_cast<unsigned long>(getpid()),
                       static_cast<unsigned long>(now.tv_nsec));
}

// The folder of path, malloc'd (null when memory runs out).
char* FolderOf(const char* path) {
  const char* slash = strrchr(path, '/');
  if (!slash) return strdup(".");
  return slash == path ? strdup("/") : strndup(path, static_cast<size_t>(slash - path));
}

// Opens a temporary file in folder for reading and writing. On Linux it has
// no name (O_TMPFILE): a crash leaves nothing, and it is linked in at the
// end. Elsewhere, or where the file system cannot, it gets a short name,
// kept in `name`; `named` false drops that name at once (a file only copied
// from needs none). -1 when the folder takes no new file. (The tests build
// the named way on Linux too, with PNGZUX_NAMED_TEMPORARY_FILES, as macOS
// has it.)
int OpenTemporary(const std::string& folder, mode_t mode, bool named, std::string& name) {
  name.clear();
#if defined(O_TMPFILE) && !defined(PNGZUX_NAMED_TEMPORARY_FILES)
  int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) return unnamed;
#endif
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    char* candidate = NamedTemporary(folder.c_str());
    if (!candidate) return -1;
    int fd = open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    const int error = errno;
    if (fd >= 0) {
      bool kept = false;
      if (named) {
        try {
          name = candidate;
          kept = true;
        } catch (...) {  // no room for its name: the file goes
          close(fd);
          fd = -1;
        }
      }
      if (!kept) unlink(candidate);
    }
    free(candidate);
    if (fd >= 0) return fd;
    if (error != EEXIST) break;
  }
  return -1;
}

std::string SystemTemporaryFolder() {
  const char* folder = getenv("TMPDIR");
  return folder && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

// The calls of the copy, on file descriptors.
bool ReadAt(intptr_t file, uint64_t offset, void* bytes, size_t count) {
  unsigned char* to = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    ssize_t got = pread(static_cast<int>(file), to, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}
bool WriteAt(intptr_t file, uint64_t offset, const void* bytes, size_t count) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    ssize_t put = pwrite(static_cast<int>(file), from, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    offset += static_cast<uint64_t>(put);
    count -= static_cast<size_t>(put);
  }
  return true;
}
bool Resize(intptr_t file, uint64_t size) {
  return ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}
bool Size(intptr_t file, uint64_t& size) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}
bool Sync(intptr_t file) { return fsync(static_cast<int>(file)) == 0; }

constexpr CopyCalls kCopyCalls{ReadAt, WriteAt, Resize, Size, Sync};

bool CopyInto(int to, int from) {
  uint64_t size = 0;
  return Size(from, size) && CopyIntoPlace(to, from, size, kCopyCalls);
}

// Writing drops set-user-ID and set-group-ID bits for a process that may
// not keep them; the owner (and root) puts them back.
void RestoreMode(const AtomicFile& file, int fd) {
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != file.mode) (void)fchmod(fd, file.mode);
}

void SyncFolder(const char* path) {
  char* name = FolderOf(path);
  if (!name) return;
  int folder = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  free(name);
  if (folder < 0) return;
  (void)fsync(folder);
  close(folder);
}

// Gives the temporary file the destination's owner, group and mode: owner
// and group first, since changing them clears the set-ID bits. False when
// they cannot all be kept (only root may give a file away; a group the
// user is not in cannot be set).
bool TakeAttributes(const AtomicFile& file, int fd) {
  if (!file.existed) return true;
  (void)!fchown(fd, geteuid() == 0 ? static_cast<uid_t>(file.owner) : static_cast<uid_t>(-1),
                static_cast<gid_t>(file.group));
  (void)fchmod(fd, static_cast<mode_t>(file.mode));
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == file.owner && now.st_gid == file.group &&
         (now.st_mode & 07777) == file.mode;
}

// Gives the unnamed file `fd` the name `path`.
bool LinkUnnamed(int fd, const char* path) {
#ifdef AT_EMPTY_PATH
  if (linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

// Puts the complete temporary file in the destination's place. Where the
// rename cannot keep what the destination had, its bytes are copied in.
bool Place(AtomicFile& file, int fd) {
  const bool attributes = TakeAttributes(file, fd);
  if (file.holding && !attributes) {
    if (!CopyInto(static_cast<int>(file.held), fd)) return false;
    RestoreMode(file, static_cast<int>(file.held));
    return true;
  }
  if (!Sync(fd)) return false;
  if (file.temporary) {
    if (rename(file.temporary, file.target) != 0) return false;
    free(file.temporary);
    file.temporary = nullptr;
    SyncFolder(file.target);
    return true;
  }
  // Unnamed: a new file is linked in under its own name; an existing one,
  // or one made meanwhile, is replaced through a short-lived name.
  if (!file.existed && LinkUnnamed(fd, file.target)) {
    SyncFolder(file.target);
    return true;
  }
  char* folder = FolderOf(file.target);
  if (!folder) return false;
  bool linked = false, placed = false;
  for (int attempt = 0; attempt < kMaxNameTries && !linked; ++attempt) {
    char* name = NamedTemporary(folder);
    if (!name) break;
    linked = LinkUnnamed(fd, name);
    const bool taken = !linked && errno == EEXIST;
    if (linked) {
      placed = rename(name, file.target) == 0;
      if (!placed) unlink(name);
    }
    free(name);
    if (!linked && !taken) break;
  }
  free(folder);
  if (linked) {
    if (placed) SyncFolder(file.target);
    return placed;
  }
  // The file system cannot link it (no /proc): the bytes go into the
  // destination itself.
  int to = file.holding ? static_cast<int>(file.held)
                        : open(file.target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (to < 0) return false;
  const bool copied = CopyInto(to, fd);
  if (!file.holding) close(to);
  return copied;
}

FILE* WriteDirectly(AtomicFile& file, const std::string& target) {
  FILE* stream = fopen(target.c_str(), "wb");
  if (!stream) return nullptr;
  file.target = strdup(target.c_str());
  file.route = kAtomicDirect;
  return stream;
}

// What an open holds until the record takes it.
struct Opened {
  int held = -1, temporary = -1;
  std::string name;
  ~Opened() {
    if (temporary >= 0) close(temporary);
    if (!name.empty()) unlink(name.c_str());
    if (held >= 0) close(held);
  }
};

}  // namespace

FILE* atomic_file_detail::OpenPlatformFile(AtomicFile& file, const char* path) {
  std::string target(path);
  if (!FollowLinks(target)) return nullptr;
  const std::string folder = Folder(target), systemFolder = SystemTemporaryFolder();
  struct stat old;
  if (stat(target.c_str(), &old) != 0) {
    // A name too long for its folder fails here (ENAMETOOLONG), not at the
    // end.
    if (errno != ENOENT) return nullptr;
    file.existed = false;
  } else {
    if (!S_ISREG(old.st_mode)) return WriteDirectly(file, target);
    file.existed = true;
  }

  Opened opened;
  bool copy = false;
  if (file.existed) {
    // A read-only file stays refused, even for root, who may write anything.
    if ((old.st_mode & 0222) == 0) {
      errno = EACCES;
      return nullptr;
    }
    // Asks what fopen would have asked, and holds the file for a copy.
    opened.held = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened.held < 0 || fstat(opened.held, &old) != 0) return nullptr;
    if (!S_ISREG(old.st_mode)) return WriteDirectly(file, target);
    // A rename would leave a file's other names the old image, and make
    // another owner's file the writer's (only root can give it back).
    copy = old.st_nlink > 1 || (geteuid() != 0 && old.st_uid != geteuid());
    file.owner = old.st_uid;
    file.group = old.st_gid;
    file.mode = old.st_mode & 07777;
  }
  const mode_t mode = file.existed ? kPrivateMode : kNewFileMode;
  opened.temporary = OpenTemporary(folder, mode, !copy, opened.name);
  // A folder that takes no new file: the destination keeps its place.
  if (opened.temporary < 0 && file.existed) {
    copy = true;
    opened.temporary = OpenTemporary(systemFolder, kPrivateMode, false, opened.name);
  }
  if (opened.temporary < 0) return nullptr;

  file.target = strdup(target.c_str());
  file.temporary = opened.name.empty() ? nullptr : strdup(opened.name.c_str());
  FILE* stream = fdopen(opened.temporary, "wb");
  if (!file.target || (!opened.name.empty() && !file.temporary) || !stream) {
    if (stream) {
      fclose(stream);
      opened.temporary = -1;
    }
    EmptyAtomicFile(file);
    return nullptr;
  }
  opened.temporary = -1;
  opened.name.clear();
  file.route = copy ? kAtomicCopy : kAtomicReplace;
  if (opened.held >= 0) {
    file.holding = true;
    file.held = opened.held;
    opened.held = -1;
  }
  return stream;
}

// Closes the stream (an unnamed file goes with it) and what the record
// holds.
bool atomic_file_detail::FinishPlatformFile(AtomicFile& file, FILE* stream, bool keep) {
  bool written = keep && stream != nullptr;
  if (stream) {
    if (written) written = ferror(stream) == 0 && fflush(stream) == 0;
    if (written && file.route == kAtomicReplace) written = Place(file, fileno(stream));
    if (written && file.route == kAtomicCopy) {
      written = CopyInto(static_cast<int>(file.held), fileno(stream));
      if (written) RestoreMode(file, static_cast<int>(file.held));
    }
    // Written directly, the last bytes may only reach the file here; a
    // temporary file was flushed before its bytes took the place.
    if (fclose(stream) != 0 && file.route == kAtomicDirect) written = false;
  }
  if (file.temporary) unlink(file.temporary);
  if (file.holding) close(static_cast<int>(file.held));
  EmptyAtomicFile(file);
  return written;
}

#endif
