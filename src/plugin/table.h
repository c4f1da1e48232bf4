// Builders for the declaration tables: every entry comes from a handle of
// pngzux/declarations.h and an entry function whose C type must be the
// handle's signature, checked at compile time.
#pragma once

#include <cstddef>
#include <type_traits>

#include "pngzux/abi.h"
#include "pngzux/declarations.h"

namespace registry {

namespace detail {

template <pngzux::detail::MethodKind Kind, typename Signature, typename F>
REALmethodDefinition Entry(const pngzux::detail::MethodHandle<Kind, Signature>& handle, F* function,
                           RBWord flags) {
  static_assert(std::is_same_v<F, Signature>,
                "the entry function's type differs from its declaration's signature");
  return {reinterpret_cast<void*>(function), nullptr, handle.declaration, flags, 0, 0};
}

}  // namespace detail

// One builder per kind of table, so a handle lands only in its own kind.
template <typename Signature, typename F>
REALmethodDefinition MethodEntry(const pngzux::Method<Signature>& handle, F* function, RBWord flags) {
  return detail::Entry(handle, function, flags);
}
template <typename Signature, typename F>
REALmethodDefinition SharedMethodEntry(const pngzux::SharedMethod<Signature>& handle, F* function,
                                       RBWord flags) {
  return detail::Entry(handle, function, flags);
}
template <typename Signature, typename F>
REALmethodDefinition GlobalMethodEntry(const pngzux::GlobalMethod<Signature>& handle, F* function,
                                       RBWord flags) {
  return detail::Entry(handle, function, flags);
}
template <typename Signature, typename F>
REALmethodDefinition ExtensionMethodEntry(const pngzux::ExtensionMethod<Signature>& handle, F* function,
                                          RBWord flags) {
  return detail::Entry(handle, function, flags);
}

// The host reads and writes the field at offset itself.
template <typename T>
REALproperty StandardProperty(const pngzux::Property<T>& handle, size_t offset, RBWord flags) {
  return {"",
          handle.name,
          handle.type,
          flags,
          kStandardAccess,
          kStandardAccess,
          static_cast<RBInteger>(offset),
          0,
          0,
          0,
          0,
          0};
}

// Getter(object, param) and setter(object, param, value).
template <typename T>
REALproperty AccessedProperty(const pngzux::Property<T>& handle, T (*getter)(REALobject, RBInteger),
                              void (*setter)(REALobject, RBInteger, T), RBInteger param, RBWord flags) {
  return {"",
          handle.name,
          handle.type,
          flags,
          reinterpret_cast<void*>(getter),
          reinterpret_cast<void*>(setter),
          param,
          0,
          0,
          0,
          0,
          0};
}

inline REALevent EventEntry(const pngzux::Event& handle) { return {handle.declaration, 0, 0, 0}; }

inline REALconstant ConstantEntry(const pngzux::Constant& handle) { return {handle.declaration, 0, 0, 0, 0}; }

// A table and its count, for the class record.
template <typename T>
struct Table {
  T* entries = nullptr;
  RBInteger count = 0;
};

template <typename T, size_t N>
Table<T> Of(T (&entries)[N]) {
  return {entries, static_cast<RBInteger>(N)};
}

struct ClassParts {
  const char* name;
  RBInteger dataSize;  // rounded up by REALPluginMain
  void (*constructor)(REALobject);
  void (*destructor)(REALobject);
  RBWord flags;
  Table<REALproperty> properties;
  Table<REALmethodDefinition> methods;
  Table<REALevent> events;
  Table<REALconstant> constants;
  Table<REALmethodDefinition> sharedMethods;
};

// Version 13 until REALPluginMain sets the host's; host slot 0 until the
// host writes the instance offset there.
inline REALclassDefinition ClassRecord(const ClassParts& parts) {
  REALclassDefinition record{};
  record.version = 13;
  record.name = parts.name;
  record.dataSize = parts.dataSize;
  record.constructor = parts.constructor;
  record.destructor = parts.destructor;
  record.properties = parts.properties.entries;
  record.propertyCount = parts.properties.count;
  record.methods = parts.methods.entries;
  record.methodCount = parts.methods.count;
  record.events = parts.events.entries;
  record.eventCount = parts.events.count;
  record.constants = parts.constants.entries;
  record.constantCount = parts.constants.count;
  record.flags = parts.flags;
  record.sharedMethods = parts.sharedMethods.entries;
  record.sharedMethodCount = parts.sharedMethods.count;
  return record;
}

}  // namespace registry
