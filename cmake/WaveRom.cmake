# The wave ROMs are generated at build time from their recipe (tools/waverom).
# TARVIK_WAVEROM_SOURCE names the generated source the engine compiles.
# The generator runs on the build machine (cmake/HostTool.cmake).

set(_waverom_generator_source ${CMAKE_CURRENT_SOURCE_DIR}/tools/waverom/WaveRomGenerator.cpp)
set(_waverom_header ${CMAKE_CURRENT_SOURCE_DIR}/engine/WaveRom.h)
set(TARVIK_WAVEROM_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/WaveRomData.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/HostTool.cmake)
tarvik_host_tool(tarvik_waverom_generator _waverom_generator
  SOURCES ${_waverom_generator_source}
  DEPENDS ${_waverom_header}
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/engine)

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
