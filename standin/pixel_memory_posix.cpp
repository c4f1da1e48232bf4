#if !defined(_WIN32)
// Anonymous mappings, filled in by the kernel in one go where it can
// (MAP_POPULATE), with a PROT_NONE page behind.
#include <sys/mman.h>
#include <unistd.h>

#include "pixel_memory.h"

namespace standin {
namespace detail {

void* MapPages(size_t size, size_t* pageSize, bool populate) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (pageSize) *pageSize = page;
  if (size == 0) return nullptr;
  const size_t span = (size + page - 1) / page * page;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
  if (populate) flags |= MAP_POPULATE;
#endif
  void* pages = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  if (mprotect(static_cast<char*>(pages) + span, page, PROT_NONE) != 0) {
    munmap(pages, span + page);
    return nullptr;
  }
  return pages;
}

void UnmapPages(void* pages, size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  munmap(pages, (size + page - 1) / page * page + page);
}

void DiscardPages(void* pages, size_t size) { madvise(pages, size, MADV_DONTNEED); }

}  // namespace detail
}  // namespace standin
#endif
