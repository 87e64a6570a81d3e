# WebAssembly with Debian's clang 14, lld 14, wasi-libc and libc++ for wasm32:
#   cmake -S web/module -B build/web-module -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-wasm32-wasi.cmake
# The modules are reactors (no main; the page calls their exports) and use
# 128-bit SIMD, which every browser with AudioWorklet runs.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(TARVIK_WASM_CC NAMES clang-14 REQUIRED)
find_program(TARVIK_WASM_CXX NAMES clang++-14 REQUIRED)
find_program(TARVIK_WASM_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(TARVIK_WASM_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_C_COMPILER ${TARVIK_WASM_CC})
set(CMAKE_CXX_COMPILER ${TARVIK_WASM_CXX})
set(CMAKE_AR ${TARVIK_WASM_AR} CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARVIK_WASM_RANLIB} CACHE FILEPATH "")
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)  # wasi-libc: /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi

set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fexceptions")  # try blocks compile; see web/module/NoUnwind.cpp
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor -fuse-ld=lld")
# Compiler checks link a program; a reactor needs no main, but the check's own test programs have one.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
