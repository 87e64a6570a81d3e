# Installing a plug-in where its hosts look: into the user's own folder
# (~/.vst, ~/.lv2, ~/.clap) when cmake --install is given no prefix, into
# <prefix>/lib/<format> when it is (or -DCMAKE_INSTALL_PREFIX was). Decided at
# install time: the prefix cmake chose at configure time means "the user's hosts".
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(TARVIK_DEFAULT_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL "The prefix cmake chose, not the user")
elseif(NOT DEFINED TARVIK_DEFAULT_PREFIX)
  set(TARVIK_DEFAULT_PREFIX "" CACHE INTERNAL "The prefix cmake chose, not the user")
endif()

# path: a file or a bundle folder (generator expressions allowed); format: vst, lv2, clap.
function(tarvik_install_for_user component path format)
  install(CODE "
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${TARVIK_DEFAULT_PREFIX}\")
      set(_dir \"\$ENV{HOME}/.${format}\")
    else()
      set(_dir \"\${CMAKE_INSTALL_PREFIX}/lib/${format}\")
    endif()
    file(INSTALL \"${path}\" DESTINATION \"\${_dir}\")
  " COMPONENT ${component})
endfunction()
