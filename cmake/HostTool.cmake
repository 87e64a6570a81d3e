# Build-time generators always run on the build machine: natively they are
# ordinary executables of this build; when cross-compiling they are compiled
# with the host's C++ compiler, so no target emulator is needed.
#
# tarvik_host_tool(<target> <out-var> SOURCES ... [DEPENDS ...] [INCLUDES ...] [SYSTEM_INCLUDES ...])
# sets <out-var> to what a custom command runs (a target or a file path).
function(tarvik_host_tool name out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;DEPENDS;INCLUDES;SYSTEM_INCLUDES")
  if(CMAKE_CROSSCOMPILING)
    find_program(TARVIK_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
                 DOC "Host C++ compiler for build-time tools")
    if(NOT TARVIK_HOST_CXX)
      message(FATAL_ERROR "Cross-compiling needs a host C++ compiler for ${name}; set TARVIK_HOST_CXX")
    endif()
    set(flags)
    foreach(dir IN LISTS arg_INCLUDES)
      list(APPEND flags -I${dir})
    endforeach()
    foreach(dir IN LISTS arg_SYSTEM_INCLUDES)
      list(APPEND flags -isystem ${dir})
    endforeach()
    set(tool ${CMAKE_CURRENT_BINARY_DIR}/host-tools/${name}${CMAKE_HOST_EXECUTABLE_SUFFIX})
    add_custom_command(
      OUTPUT ${tool}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host-tools
      COMMAND ${TARVIK_HOST_CXX} -std=c++17 -O2 -ffp-contract=off ${flags} ${arg_SOURCES} -o ${tool}
      DEPENDS ${arg_SOURCES} ${arg_DEPENDS}
      COMMENT "Building ${name} for the build machine"
      VERBATIM)
    set(${out_var} ${tool} PARENT_SCOPE)
  else()
    add_executable(${name} ${arg_SOURCES})
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
    target_include_directories(${name} SYSTEM PRIVATE ${arg_SYSTEM_INCLUDES})
    set(${out_var} ${name} PARENT_SCOPE)
  endif()
endfunction()
