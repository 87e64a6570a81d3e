# cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedFile.cmake
# Writes the file's bytes as a C array `extern "C" const unsigned char SYMBOL[]`.
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _length)
math(EXPR _bytes "${_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _body "${_hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" _body "${_body}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n"
  "extern \"C\" const unsigned char ${SYMBOL}[] = {\n${_body}\n};\n"
  "extern \"C\" const std::size_t ${SYMBOL}Size = ${_bytes};\n")
