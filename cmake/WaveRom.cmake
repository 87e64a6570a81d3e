# The wave ROMs are generated at build time from their recipe (tools/waverom).
# TARVIK_WAVEROM_SOURCE names the generated source the engine compiles.
#
# The generator always runs on the build machine: natively it is an ordinary
# executable of this build; when cross-compiling it is compiled with the host's
# C++ compiler, so it never needs the target's emulator.

set(_waverom_generator_source ${CMAKE_CURRENT_SOURCE_DIR}/tools/waverom/WaveRomGenerator.cpp)
set(_waverom_header ${CMAKE_CURRENT_SOURCE_DIR}/engine/WaveRom.h)
set(TARVIK_WAVEROM_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/WaveRomData.cpp)

if(CMAKE_CROSSCOMPILING)
  find_program(TARVIK_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
               DOC "Host C++ compiler for build-time tools")
  if(NOT TARVIK_HOST_CXX)
    message(FATAL_ERROR "Cross-compiling needs a host C++ compiler for the wave ROM generator; set TARVIK_HOST_CXX")
  endif()
  set(_waverom_generator ${CMAKE_CURRENT_BINARY_DIR}/host-tools/WaveRomGenerator${CMAKE_HOST_EXECUTABLE_SUFFIX})
  add_custom_command(
    OUTPUT ${_waverom_generator}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host-tools
    COMMAND ${TARVIK_HOST_CXX} -std=c++17 -O2 -ffp-contract=off -I${CMAKE_CURRENT_SOURCE_DIR}/engine
            ${_waverom_generator_source} -o ${_waverom_generator}
    DEPENDS ${_waverom_generator_source} ${_waverom_header}
    COMMENT "Building the wave ROM generator for the build machine"
    VERBATIM)
else()
  add_executable(tarvik_waverom_generator ${_waverom_generator_source})
  target_include_directories(tarvik_waverom_generator PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine)
  set(_waverom_generator tarvik_waverom_generator)
endif()

add_custom_command(
  OUTPUT ${TARVIK_WAVEROM_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${_waverom_generator} ${TARVIK_WAVEROM_SOURCE}
  DEPENDS ${_waverom_generator}
  COMMENT "Generating the wave ROMs"
  VERBATIM)
add_custom_target(tarvik_waverom DEPENDS ${TARVIK_WAVEROM_SOURCE})

# The engine library is defined in engine/, after this file is read; Makefile
# generators only attach the command above to targets of this directory, so the
# engine is made to wait for it once every subdirectory has been added.
function(_tarvik_waverom_attach)
  if(TARGET tarvik_engine)
    add_dependencies(tarvik_engine tarvik_waverom)
  endif()
endfunction()
cmake_language(DEFER CALL _tarvik_waverom_attach)

unset(_waverom_generator_source)
unset(_waverom_header)
