# Writes OUTPUT, a C++ file holding every file of DIR as a byte array and a
# name table (file names with extensions, sorted case-insensitively) in
# NAMESPACE: `struct Entry { name, data, size }`, `kEntries[]`, `kEntryCount`.
# Run with cmake -P; the output is rewritten only when it changes.
file(GLOB _files RELATIVE ${DIR} ${DIR}/*)
list(SORT _files CASE INSENSITIVE)
set(_out "// Generated from ${DIR} by EmbedFiles.cmake; do not edit.\n")
string(APPEND _out "#include <cstddef>\n#include <cstdint>\nnamespace ${NAMESPACE} {\n")
set(_table "")
set(_n 0)
foreach(f ${_files})
  file(READ ${DIR}/${f} _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" _bytes "${_bytes}")
  # A trailing 0 keeps empty files legal arrays; sizes leave it out.
  string(APPEND _out "static const uint8_t p${_n}[] = {\n${_bytes}0};\n")
  string(APPEND _table "    {\"${f}\", p${_n}, ${_size}},\n")
  math(EXPR _n "${_n} + 1")
endforeach()
string(APPEND _out "struct Entry { const char* name; const uint8_t* data; size_t size; };\n")
string(APPEND _out "extern const Entry kEntries[] = {\n${_table}    {nullptr, nullptr, 0}};\n")
string(APPEND _out "extern const size_t kEntryCount = ${_n};\n}\n")
file(WRITE ${OUTPUT}.tmp "${_out}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
