// Bitwise operators for the flag families. A flag family is an unscoped enum with a fixed
// underlying type, so that its names stay unqualified and its width is that of the field it
// fills; these operators keep a combination of its flags in the family's type instead of letting
// it fall back to an int that any other family's constant would fit.
#pragma once

#include <type_traits>

#define DEFINE_ENUM_FLAGS(T)                                                                          \
  constexpr T operator|(T A, T B) {                                                                   \
    return T(std::underlying_type_t<T>(std::underlying_type_t<T>(A) | std::underlying_type_t<T>(B))); \
  }                                                                                                   \
  constexpr T operator&(T A, T B) {                                                                   \
    return T(std::underlying_type_t<T>(std::underlying_type_t<T>(A) & std::underlying_type_t<T>(B))); \
  }                                                                                                   \
  constexpr T operator~(T A) { return T(std::underlying_type_t<T>(~std::underlying_type_t<T>(A))); }  \
  constexpr T& operator|=(T& A, T B) { return A = A | B; }                                            \
  constexpr T& operator&=(T& A, T B) { return A = A & B; }
