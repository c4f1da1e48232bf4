/*
 * Each mapping is a single allocation holding both the data pages and the inaccessible page, so
 * one release by base address takes back the two together.
 */
#if defined(_WIN32)
// Committed pages from VirtualAlloc with a PAGE_NOACCESS page behind.
#include <windows.h>

#include "pixel_memory.h"

namespace standin {
namespace detail {

void* MapPages(size_t size, size_t* pageSize, bool) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  if (pageSize) *pageSize = page;
  if (size == 0) return nullptr;
  const size_t span = (size + page - 1) / page * page;
  void* pages = VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!pages) return nullptr;
  DWORD old;
  if (!VirtualProtect(static_cast<char*>(pages) + span, page, PAGE_NOACCESS, &old)) {
    VirtualFree(pages, 0, MEM_RELEASE);
    return nullptr;
  }
  return pages;
}

// MEM_RELEASE requires a size of 0 and the exact address VirtualAlloc returned, so the size passed
// in goes unused.
void UnmapPages(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

void DiscardPages(void*, size_t) {}

}  // namespace detail
}  // namespace standin
#endif
