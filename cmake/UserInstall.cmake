include_guard(GLOBAL)
# Per-user installs: `cmake --install build --component plugin-user` (and
# lv2-user) put the plug-in where the user's own hosts look, ~/.vst and
# ~/.lv2. Only when named: an install of every component, or one with a
# prefix, never writes into a home folder; and under sudo these refuse
# rather than fill root's home.
function(tarvik_install_for_user component folder path)
  install(
    CODE "
      if(NOT \"\$ENV{SUDO_USER}\" STREQUAL \"\")
        message(FATAL_ERROR \"the ${component} install goes into your own home folder: run it without sudo\")
      endif()
      if(\"\$ENV{HOME}\" STREQUAL \"\")
        message(FATAL_ERROR \"the ${component} install needs HOME, the home folder to install into\")
      endif()
      file(INSTALL \"${path}\" DESTINATION \"\$ENV{HOME}/${folder}\")
    "
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
