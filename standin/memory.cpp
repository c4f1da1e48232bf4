// Memory blocks (zero-filled, a canary after the last byte) and folder items.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "native_path.h"
#include "state.h"

namespace standin {
namespace detail {

namespace {
// Larger blocks answer null, like a host out of memory.
constexpr RBInteger kLargestBlock = RBInteger(1) << 30;
}  // namespace

// Returns null with nothing issued when either allocation fails. A size of zero gives a valid
// handle whose bytes pointer is null and which has no canary.
MemoryBlockObject* State::MakeMemoryBlock(RBInteger size) {
  uint8_t* bytes = nullptr;
  if (size > 0) {
    // A size of 10 allocates 26 bytes: 0 to 9 stay zero and 10 to 25 take the canary, which the
    // stored size leaves out.
    bytes = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(size) + kCanarySize));
    if (!bytes) return nullptr;
    memset(bytes + size, kCanaryByte, kCanarySize);
  }
  void* block = calloc(1, 16);
  if (!block) {
    free(bytes);
    return nullptr;
  }
  auto* memory = Issue(std::make_unique<MemoryBlockObject>(), Kind::MemoryBlock, block, 16);
  memory->bytes = bytes;
  memory->size = size;
  return memory;
}

FolderItemObject* State::MakeFolderItem(const std::string& path) {
  void* block = calloc(1, 16);
  if (!block) return nullptr;
  auto* file = Issue(std::make_unique<FolderItemObject>(), Kind::FolderItem, block, 16);
  file->path = path;
  return file;
}

namespace {

REALmemoryBlock NewMemoryBlock(RBInteger size) {
  if (!gState) return nullptr;
  State& s = *gState;
  if (size < 0) {
    s.Problem("newMemoryBlock: negative size " + std::to_string(size));
    return nullptr;
  }
  // Allocate comes first, so a request over the limit still counts toward failAt, while a negative
  // size has returned before it. Exactly 1 << 30 bytes passes the limit, one more is refused.
  if (!s.Allocate() || size > kLargestBlock) return nullptr;
  MemoryBlockObject* block = s.MakeMemoryBlock(size);
  return block ? static_cast<REALmemoryBlock>(block->address) : nullptr;
}

void* MemoryBlockGetPtr(REALmemoryBlock handle) {
  if (!gState) return nullptr;
  auto* block = gState->LiveAs<MemoryBlockObject>(handle, Kind::MemoryBlock, "memoryBlockGetPtr");
  // Null stands for a refused handle and for an empty block alike; memoryBlockGetSize tells them
  // apart with -1 against 0.
  return block ? block->bytes : nullptr;
}

RBInteger MemoryBlockGetSize(REALmemoryBlock handle) {
  if (!gState) return -1;
  auto* block = gState->LiveAs<MemoryBlockObject>(handle, Kind::MemoryBlock, "memoryBlockGetSize");
  return block ? block->size : -1;
}

}  // namespace

// The functions above take no lock themselves, so they must be registered through Gated and not as
// bare pointers.
void AddMemoryEntries(EntryTable& table) {
  table["newMemoryBlock"] = Gated<&NewMemoryBlock>();
  table["memoryBlockGetPtr"] = Gated<&MemoryBlockGetPtr>();
  table["memoryBlockGetSize"] = Gated<&MemoryBlockGetSize>();
}

}  // namespace detail

using namespace detail;

REALmemoryBlock Host::NewMemoryBlock(RBInteger size) {
  const HostGate gate(state_->gate);
  if (size < 0) {
    Problem("NewMemoryBlock: negative size");
    return nullptr;
  }
  // Neither Allocate nor the size limit applies here, so blocks made through Host do not shift
  // which plugin allocation failAt hits.
  MemoryBlockObject* block = state_->MakeMemoryBlock(size);
  return block ? static_cast<REALmemoryBlock>(block->address) : nullptr;
}

uint8_t* Host::BlockBytes(REALmemoryBlock handle) const {
  const HostGate gate(state_->gate);
  auto* block = state_->LiveAs<MemoryBlockObject>(handle, Kind::MemoryBlock, "BlockBytes");
  return block ? block->bytes : nullptr;
}

RBInteger Host::BlockSize(REALmemoryBlock handle) const {
  const HostGate gate(state_->gate);
  auto* block = state_->LiveAs<MemoryBlockObject>(handle, Kind::MemoryBlock, "BlockSize");
  return block ? block->size : -1;
}

REALfolderItem Host::NewFolderItem(const std::string& path) {
  const HostGate gate(state_->gate);
  // Takes gate a second time on the same thread, which works because it is recursive.
  return NewFolderItemAsGiven(NativeAbsolutePath(path));
}

REALfolderItem Host::NewFolderItemAsGiven(const std::string& nativePath) {
  const HostGate gate(state_->gate);
  FolderItemObject* file = state_->MakeFolderItem(nativePath);
  return file ? static_cast<REALfolderItem>(file->address) : nullptr;
}

}  // namespace standin
