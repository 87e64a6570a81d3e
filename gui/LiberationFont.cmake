# tarvik_find_liberation(<var> <style>): the path of LiberationSans-<style>.ttf
# (fonts-liberation) in the cache variable <var>; stops configuring if missing.
# The fonts are read on the build machine, also when cross-compiling.
function(tarvik_find_liberation var style)
  find_file(${var} LiberationSans-${style}.ttf
            PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/liberation2
                  /usr/share/fonts/liberation /usr/share/fonts/TTF
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "Liberation Sans ${style}")
  if(NOT ${var})
    execute_process(COMMAND fc-match -f "%{file}" "Liberation Sans:style=${style}"
                    OUTPUT_VARIABLE _fc_font ERROR_QUIET RESULT_VARIABLE _fc_result)
    if(_fc_result EQUAL 0 AND _fc_font MATCHES "LiberationSans-${style}\\.ttf$" AND EXISTS "${_fc_font}")
      set(${var} "${_fc_font}" CACHE FILEPATH "Liberation Sans ${style}" FORCE)
    else()
      message(FATAL_ERROR "LiberationSans-${style}.ttf not found: install fonts-liberation or set ${var}")
    endif()
  endif()
endfunction()

# tarvik_stb_headers(<dir> <header>...): copies the named stb headers (libstb-dev)
# into <dir>/stb, so a compiler can be pointed at them and nothing else of /usr/include.
function(tarvik_stb_headers dir)
  find_path(TARVIK_STB_INCLUDE stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            DOC "Directory holding stb/stb_truetype.h (libstb-dev)")
  if(NOT TARVIK_STB_INCLUDE)
    message(FATAL_ERROR "stb/stb_truetype.h not found: install libstb-dev or set TARVIK_STB_INCLUDE")
  endif()
  file(MAKE_DIRECTORY ${dir}/stb)
  foreach(_h ${ARGN})
    configure_file(${TARVIK_STB_INCLUDE}/stb/${_h} ${dir}/stb/${_h} COPYONLY)
  endforeach()
endfunction()
