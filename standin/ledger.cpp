/*
 * Keeps handles findable by address from issue through counting, death and audit. A checked lookup
 * that fails adds a line to problems and returns null, so callers test the result. When Release
 * takes a count to zero, Die runs the kind's hooks and releases what the handle held, so one
 * release can end a chain of handles. Only the problems list has a mutex here; the counts, the map
 * and the allocation counter rely on callers holding gate.
 */
#include "ledger.h"

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_ASAN 1
#endif
#endif
#ifdef STANDIN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace standin {
namespace detail {

void Poison(const void* address, size_t size) {
#ifdef STANDIN_ASAN
  if (address && size) ASAN_POISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

void Unpoison(const void* address, size_t size) {
#ifdef STANDIN_ASAN
  if (address && size) ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::PluginObject: return "plugin object";
    case Kind::Exception: return "exception";
    case Kind::FolderItem: return "FolderItem";
    case Kind::Picture: return "picture";
    case Kind::Graphics: return "Graphics";
    case Kind::MemoryBlock: return "memory block";
    case Kind::Array: return "array";
    case Kind::String: return "string";
  }
  return "handle";
}

void Ledger::Problem(const std::string& text) {
  // Bulk row access may report from several threads at once.
  std::lock_guard<std::mutex> hold(problemsLock);
  problems.push_back(text);
}

// Returns dead handles too, so a caller must look at alive before it uses the result.
Handle* Ledger::Find(const void* address) const {
  auto it = byAddress.find(address);
  return it == byAddress.end() ? nullptr : it->second;
}

Handle* Ledger::Live(const void* address, Kind kind, const char* who) {
  if (!address) {
    Problem(std::string(who) + ": null " + KindName(kind));
    return nullptr;
  }
  Handle* handle = Find(address);
  if (!handle) {
    Problem(std::string(who) + ": not a " + KindName(kind) + " the host issued");
    return nullptr;
  }
  // The kind must match before LiveAs casts the result; a released handle of another kind is
  // therefore reported as the wrong kind, not as released.
  if (handle->kind != kind) {
    Problem(std::string(who) + ": a " + KindName(kind) + " expected, got " + Describe(handle));
    return nullptr;
  }
  if (!handle->alive) {
    Problem(std::string(who) + ": released " + Describe(handle) + " used");
    return nullptr;
  }
  return handle;
}

Handle* Ledger::LiveObject(const void* address, const char* who) {
  if (!address) {
    Problem(std::string(who) + ": null object");
    return nullptr;
  }
  Handle* handle = Find(address);
  if (!handle || handle->kind == Kind::String) {
    Problem(std::string(who) + ": not an object the host issued");
    return nullptr;
  }
  if (!handle->alive) {
    Problem(std::string(who) + ": released " + Describe(handle) + " used");
    return nullptr;
  }
  return handle;
}

void Ledger::Retain(Handle* handle) {
  ++handle->refs;
  handle->Counted(1);
}

void Ledger::Release(Handle* handle) {
  if (handle->refs <= 0) {
    // Only while its destructor runs: the plugin dropped the dying object.
    Problem("reference dropped on " + Describe(handle) + " while it was being destroyed");
    return;
  }
  --handle->refs;
  handle->Counted(-1);
  if (handle->refs == 0 && !handle->dying) Die(handle);
}

void Ledger::ReleaseAny(const void* address, const char* who) {
  Handle* handle = address ? Find(address) : nullptr;
  if (!handle) {
    Problem(std::string(who) + ": not a handle the host issued");
    return;
  }
  if (!handle->alive) {
    Problem(std::string(who) + ": released twice: " + Describe(handle));
    return;
  }
  Release(handle);
}

void Ledger::Die(Handle* handle) {
  // Set first, so that a retain and release inside the destructor, taking refs from 0 to 1 and
  // back, does not start Die a second time.
  handle->dying = true;
  Dying(handle);
  handle->alive = false;
  std::vector<void*> held;
  // Moved out first because each Release may run Die for a held handle, and the loop must walk a
  // list that nothing else can change.
  held.swap(handle->holds);
  for (void* address : held) {
    Handle* target = Find(address);
    if (target && target->alive)
      Release(target);
    else
      Problem("reference held by " + Describe(handle) + " was already released");
  }
  Dead(handle);
  Poison(handle->address, handle->addressSize);
}

bool Ledger::Allocate() {
  ++allocations;
  // With failAt at 3 the third call returns false and the fourth true again; 0 turns failures off.
  return !(failAt > 0 && allocations == failAt);
}

void Ledger::Audit() {
  // References held by live host objects (a picture's mask, an array's
  // elements) are the host's own; the rest belong to the test or the plugin.
  std::unordered_map<const void*, RBInteger> internal;
  for (auto& handle : handles)
    if (handle->alive)
      for (void* held : handle->holds) ++internal[held];
  for (auto& handle : handles) {
    // Each one is reported by the first audit that finds it wrong.
    if (!handle->alive || handle->reported) continue;
    size_t before = problems.size();
    CheckLive(handle.get());
    // With refs at 3 and two live arrays holding the handle, outside is 1 and one reference is
    // reported. An array that holds it twice counts twice.
    RBInteger outside = handle->refs - internal[handle->address];
    if (outside > 0)
      Problem("leaked: " + Describe(handle.get()) + " (" + std::to_string(outside) +
              (outside == 1 ? " reference)" : " references)"));
    handle->reported = problems.size() > before;
  }
}

}  // namespace detail
}  // namespace standin
