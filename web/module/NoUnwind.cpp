// The browser's wasm has no unwinding here: the sources' try blocks compile,
// and a throw (which nothing in the instrument does on purpose) stops the
// instance with a trap the page reports, as an uncaught exception would.
#include <cstddef>

extern "C" void* __cxa_allocate_exception(size_t) { __builtin_trap(); }
extern "C" void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }
