#pragma once
/// The standard coroutine library, wherever the toolchain keeps it. The browser build's
/// standard library (libc++ 13) has only the pre-standard `<experimental/coroutine>`; its names
/// are brought into `std` so that the engine's routines read the same on every toolchain.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
