# cmake -DPAIRS="in1;out1;in2;out2..." -P Pack.cmake
# Each input gzip-compressed into its output when the output is missing or older.
list(LENGTH PAIRS _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET PAIRS ${_i} _in)
  list(GET PAIRS ${_j} _out)
  if(NOT EXISTS "${_out}" OR "${_in}" IS_NEWER_THAN "${_out}")
    file(ARCHIVE_CREATE OUTPUT "${_out}" PATHS "${_in}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  endif()
endforeach()
