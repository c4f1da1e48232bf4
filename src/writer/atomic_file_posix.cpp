#ifndef _WIN32
#include "writer/atomic_file.h"

#include "writer/atomic_file_flow.h"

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

constexpr int kMaxLinks = 40;      // as the kernel's own limit on a path
constexpr int kMaxNameTries = 100;

char* Copy(const std::string& text) { return strdup(text.c_str()); }

// A name no other save picks: the process, a count and the clock (rand()
// would move the host program's own sequence).
std::string UniquePart() {
  static unsigned count = 0;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::to_string(getpid()) + "-" + std::to_string(++count) + "-" +
         std::to_string(static_cast<unsigned long>(now.tv_nsec));
}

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

bool Sync(FILE* stream) { return fsync(fileno(stream)) == 0; }
bool Replace(const char* temporary, const char* target) { return rename(temporary, target) == 0; }
void Remove(const char* temporary) { unlink(temporary); }

constexpr AtomicFileCalls kCalls{Sync, Replace, Remove};

FILE* WriteDirectly(AtomicFile& file, const std::string& target) {
  FILE* stream = fopen(target.c_str(), "wb");
  if (!stream) return nullptr;
  file.target = Copy(target);
  file.temporary = nullptr;
  return stream;
}


FILE* Open(AtomicFile& file, const char* path) {
  std::string target(path);
  if (!FollowLinks(target)) return nullptr;
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  // Written in place: what is not a regular file, a file with other names
  // (a replacement would leave them the old image) and one of another
  // owner (it would become the writer's; only root can give it back).
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1 || (geteuid() != 0 && old.st_uid != geteuid())))
    return WriteDirectly(file, target);
  // Replacing a file needs only its folder to be writable; writing into it
  // needs the file to be, and a read-only file stays refused. Opening it
  // without truncating asks exactly what fopen would have asked.
  if (exists) {
    int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) return nullptr;
    close(probe);
  }

  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < kMaxNameTries && fd < 0; ++attempt) {
    temporary = folder + "." + name + "." + UniquePart() + ".tmp";
    // 0666 less the umask, as fopen gives a new file.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return WriteDirectly(file, target);
  if (exists) {
    (void)fchmod(fd, old.st_mode & 07777);
    (void)!fchown(fd, old.st_uid, old.st_gid);  // only root may; others keep theirs
  }
  FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    close(fd);
    unlink(temporary.c_str());
    return nullptr;
  }
  FILE* held = HoldAtomicFile(file, stream, Copy(target), Copy(temporary), kCalls);
  // Without its name in the record the file could not be removed later.
  if (!held) unlink(temporary.c_str());
  return held;
}

}  // namespace

FILE* OpenAtomicFile(AtomicFile& file, const char* path) { return OpenAtomicFileWith(file, path, Open); }

bool CommitAtomicFile(AtomicFile& file, FILE* stream) { return FinishAtomicFile(file, stream, true, kCalls); }

void DiscardAtomicFile(AtomicFile& file, FILE* stream) { FinishAtomicFile(file, stream, false, kCalls); }
#endif
