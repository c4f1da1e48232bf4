// The stand-in's reference ledger: every handle it ever issued, with its
// reference count and its life, the problems found with them, and the audit
// at the end of a run. Dead handles stay in the ledger (their memory
// poisoned under ASan) until the host goes, so a handle used after its
// release is recognised instead of being mistaken for a newer one. What a
// handle of each kind holds and does at its death is the host's (state.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin.h"

namespace standin {
namespace detail {

// Bytes written after every pixel buffer and memory block, checked later.
constexpr size_t kCanarySize = 16;
constexpr uint8_t kCanaryByte = 0xC5;

enum class Kind { PluginObject, Exception, FolderItem, Picture, Graphics, MemoryBlock, Array, String };
const char* KindName(Kind kind);

struct Handle {
  virtual ~Handle() = default;
  // Each change of refs, for a kind that mirrors its count elsewhere.
  virtual void Counted(int delta) {}
  Kind kind;
  void* address = nullptr;  // what the handle points at; owned
  size_t addressSize = 0;
  RBInteger refs = 1;
  bool alive = true;
  bool dying = false;     // its destructor is running
  bool reported = false;  // an audit reported it
  uint64_t serial = 0;
  // References this handle owns; dropped when it dies.
  std::vector<void*> holds;
};

// The host's one lock. A 2024r3 host takes calls from several threads at
// once: every entry point the plugin calls, and every Host call a test
// makes, holds it while it reads or changes the host's records. Recursive:
// a constructor or destructor the host runs calls the host again.
using HostGate = std::lock_guard<std::recursive_mutex>;

struct Ledger {
  virtual ~Ledger() = default;
  mutable std::recursive_mutex gate;

  std::vector<std::unique_ptr<Handle>> handles;  // in issue order, dead ones too
  std::unordered_map<const void*, Handle*> byAddress;
  uint64_t nextSerial = 1;

  // Fault injection: the failAt-th counted allocation fails.
  int failAt = 0;
  int allocations = 0;

  std::vector<std::string> problems;
  std::mutex problemsLock;

  void Problem(const std::string& text);
  Handle* Find(const void* address) const;
  // The live handle of that kind, or null after reporting why not.
  Handle* Live(const void* address, Kind kind, const char* who);
  template <typename T>
  T* LiveAs(const void* address, Kind kind, const char* who) {
    return static_cast<T*>(Live(address, kind, who));
  }
  // Any live object handle (every kind but strings).
  Handle* LiveObject(const void* address, const char* who);
  template <typename T>
  T* Issue(std::unique_ptr<T> handle, Kind kind, void* address, size_t size) {
    handle->kind = kind;
    handle->address = address;
    handle->addressSize = size;
    handle->serial = nextSerial++;
    T* raw = handle.get();
    byAddress[address] = raw;
    handles.push_back(std::move(handle));
    return raw;
  }
  void Retain(Handle* handle);
  void Release(Handle* handle);
  // Drops one reference of a plugin-facing handle of any kind.
  void ReleaseAny(const void* address, const char* who);
  // A counted allocation: false when fault injection says this one fails.
  bool Allocate();
  // The end of a run: every live handle not reported before is checked as
  // its kind says, and reported leaked when it has references beyond those
  // that live handles hold themselves. Each problem is reported once.
  void Audit();

  virtual std::string Describe(const Handle* handle) const = 0;

 protected:
  // What a handle's kind does when its last reference goes: before it is
  // dead (a plugin object's destructor runs), and once it is, with the
  // references it held dropped (its memory goes, with the kind's checks).
  virtual void Dying(Handle* handle) = 0;
  virtual void Dead(Handle* handle) = 0;
  // The kind's own checks of a live handle at the audit.
  virtual void CheckLive(Handle* handle) = 0;

 private:
  void Die(Handle* handle);
};

// ASan poisoning of quarantined memory; no-ops without ASan.
void Poison(const void* address, size_t size);
void Unpoison(const void* address, size_t size);

}  // namespace detail
}  // namespace standin
