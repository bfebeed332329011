// SPDX-License-Identifier: MIT
// What the C++ library of the Emscripten release we build with lacks of
// C++20, given in its place; included first in every source of the page.
#pragma once

#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
// An array whose elements are left uninitialised, as the C++20 function
// makes it.
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif
