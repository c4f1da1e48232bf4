// Whether the arguments of a stand-in call fit the handle's signature, as a
// host's compiler would have checked them. A type must match exactly, except
// that an integer of no greater width widens to an Integer parameter
// (so a literal 9 fits "as integer") and nullptr fits any reference. A
// double for a single, an int for a boolean or a wider integer does not.
#pragma once

#include <cstddef>
#include <type_traits>

namespace standin {

// The default result: the one the handle names.
struct FromHandle {};

namespace detail {

template <typename P, typename A>
constexpr bool ArgumentFits() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, P>) {
    return true;
  } else if constexpr (std::is_pointer_v<P>) {
    return std::is_same_v<D, std::nullptr_t>;
  } else if constexpr (std::is_integral_v<P> && !std::is_same_v<P, bool> && std::is_integral_v<D> &&
                       !std::is_same_v<D, bool>) {
    return std::is_signed_v<P> && (sizeof(D) < sizeof(P) || (sizeof(D) == sizeof(P) && std::is_signed_v<D>));
  } else {
    return false;
  }
}

template <typename Signature, typename... A>
struct Fits : std::false_type {};

template <typename R, typename... P, typename... A>
struct Fits<R(P...), A...> {
  static constexpr bool Check() {
    if constexpr (sizeof...(P) != sizeof...(A)) {
      return false;
    } else {
      return (ArgumentFits<P, A>() && ...);
    }
  }
  static constexpr bool value = Check();
};

template <typename Signature>
struct ResultOf;
template <typename R, typename... P>
struct ResultOf<R(P...)> {
  using type = R;
};

}  // namespace detail

template <typename Signature, typename R, typename... A>
constexpr bool CallFits = detail::Fits<Signature, A...>::value &&
                          (std::is_same_v<R, FromHandle> ||
                           std::is_same_v<R, typename detail::ResultOf<Signature>::type>);

}  // namespace standin
