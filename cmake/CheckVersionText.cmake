# cmake -DVERSION=x.y.z -DFILES="a;b" -P CheckVersionText.cmake: fails unless
# every file names the version, so the README and the changelog follow CMake.
foreach(_file IN LISTS FILES)
  file(READ "${_file}" _text)
  string(FIND "${_text}" "${VERSION}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${_file} does not name version ${VERSION} (project(Tarvik VERSION ...))")
  endif()
endforeach()
