# Writes OUTPUT, a C++ header with each SQL file under ROOT named in FILES
# (separated by "|") as a std::string_view in namespace sql, its name after
# PREFIX: postgres/tables.sql becomes sql::postgres_tables. The program
# carries its SQL and reads no file.
string(REPLACE "|" ";" files "${FILES}")
set(text "// Generated from the .sql files under ${ROOT}; do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace sql {\n")
foreach(file IN LISTS files)
  string(REGEX REPLACE "\\.sql$" "" name "${file}")
  string(MAKE_C_IDENTIFIER "${PREFIX}${name}" name)
  file(READ "${ROOT}/${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "inline constexpr char ${name}_text[] = {${bytes} 0};\n"
         "inline constexpr std::string_view ${name}{${name}_text, ${length}};\n")
endforeach()
string(APPEND text "}  // namespace sql\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
