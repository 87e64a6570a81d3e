# The plug-in faces the packages carry, sourced by the packaging scripts and
# their checks. Every one is required: a build tree without one fails the
# release. A new face is a line here.

# Linux: "path in the build tree|folder under /usr|per-user folder under ~|name"
linux_faces=(
  "plugin/Tarvik.so|lib/vst|.vst|VST 2.4"
  "lv2/Tarvik.lv2|lib/lv2|.lv2|LV2"
  "vst3/Tarvik.vst3|lib/vst3|.vst3|VST3"
  "clap/Tarvik.clap|lib/clap|.clap|CLAP"
)

# Windows: "bits|path in that build tree|destination|name". VST2_64 and VST2_32
# are the VST 2 folders the user chooses; the others are NSIS folder names.
windows_faces=(
  "64|plugin/Tarvik64.dll|VST2_64|VST 2.4, 64-bit"
  "32|plugin/Tarvik.dll|VST2_32|VST 2.4, 32-bit"
  "64|vst3/Tarvik.vst3|\$COMMONFILES64\\VST3|VST3, 64-bit"
  "32|vst3/Tarvik.vst3|\$COMMONFILES32\\VST3|VST3, 32-bit"
  "64|clap/Tarvik.clap|\$COMMONFILES64\\CLAP|CLAP, 64-bit"
  "32|clap/Tarvik.clap|\$COMMONFILES32\\CLAP|CLAP, 32-bit"
)
