// Typed handles for what a plugin declares to its host. A handle carries the
// text the host knows the member by and, for methods, the C signature of the
// entry function, so a caller that passes the wrong argument type fails to
// compile and the plugin's tables can check each entry against its handle.
#pragma once

#include <cstddef>
#include <type_traits>

#include "pngzux/host_types.h"

namespace pngzux {

namespace detail {

enum class MethodKind { Instance, Shared, Global, Extension };

template <MethodKind Kind, typename Signature>
struct MethodHandle;

template <MethodKind Kind, typename R, typename... A>
struct MethodHandle<Kind, R(A...)> {
  using Signature = R(A...);
  using Result = R;
  const char* declaration;
  constexpr operator const char*() const { return declaration; }
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value after "= " in "Name = value" (decimal, optionally negative).
constexpr std::intptr_t ConstantValue(const char* text) {
  while (*text && *text != '=') ++text;
  if (*text) ++text;
  while (*text == ' ') ++text;
  bool negative = *text == '-';
  if (negative) ++text;
  std::intptr_t value = 0;
  while (IsDigit(*text)) value = value * 10 + (*text++ - '0');
  return negative ? -value : value;
}

}  // namespace detail

// An instance method: the entry takes the object first.
template <typename Signature>
using Method = detail::MethodHandle<detail::MethodKind::Instance, Signature>;
// A shared (class) method: no object.
template <typename Signature>
using SharedMethod = detail::MethodHandle<detail::MethodKind::Shared, Signature>;
// A global method (or a module member).
template <typename Signature>
using GlobalMethod = detail::MethodHandle<detail::MethodKind::Global, Signature>;
// A FolderItem extension method: the entry takes the file first.
template <typename Signature>
using ExtensionMethod = detail::MethodHandle<detail::MethodKind::Extension, Signature>;

// A property of type T, by name and host type name.
template <typename T>
struct Property {
  using Type = T;
  const char* name;
  const char* type;
  constexpr operator const char*() const { return name; }
};

struct Event {
  const char* declaration;
  constexpr operator const char*() const { return declaration; }
};

// "Name = value"; the value is read from the text, so it is written once.
struct Constant {
  const char* declaration;
  constexpr std::intptr_t Value() const { return detail::ConstantValue(declaration); }
  constexpr operator const char*() const { return declaration; }
};

}  // namespace pngzux
