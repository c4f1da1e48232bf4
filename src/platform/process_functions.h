// Functions of libraries that the host process loaded itself (cairo on
// Linux, CoreGraphics and CoreFoundation on macOS), found by name when first
// needed, so that the plugin links none of them.
#pragma once

#include <atomic>
#include <mutex>

// The address of a function the process has loaded, or null (always null on
// Windows, where nothing is looked up this way).
void* FindInProcess(const char* name);

template <typename F>
bool FindFunction(F* slot, const char* name) {
  *slot = reinterpret_cast<F>(FindInProcess(name));
  return *slot != nullptr;
}

// A table of such functions, filled by Find once every function is there and
// then kept; until then each Get asks again (the library may be loaded
// later). Safe to use from several threads at once.
template <typename Table, bool (*Find)(Table*)>
class ProcessFunctions {
 public:
  // Null while the process lacks one of them.
  const Table* Get() {
    if (found_.load(std::memory_order_acquire)) return &table_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!found_.load(std::memory_order_relaxed)) {
      Table table{};
      if (!Find(&table)) return nullptr;
      table_ = table;
      found_.store(true, std::memory_order_release);
    }
    return &table_;
  }

 private:
  std::atomic<bool> found_{false};
  std::mutex mutex_;
  Table table_{};
};
