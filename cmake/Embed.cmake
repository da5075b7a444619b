# Writes a C++ source that holds files' bytes, for files the program carries in itself.
#   cmake -DINPUT=FILE -DOUTPUT=SOURCE -DFUNCTION=NAME -P Embed.cmake
# defines `std::string_view NAME()`, the file's bytes.
#   cmake -DBASE=DIR -DFILES=a|b/c -DHEADER=H -DOUTPUT=SOURCE -DFUNCTION=NAME -P Embed.cmake
# defines `std::span<const EmbeddedFile> NAME()` (EmbeddedFile declared in the header H): each
# file under DIR by its path relative to DIR, with its bytes, in the order given; with
# -DGENERATED=/x/a|/y/b -DPREFIX=P, after them each of those files as P/ and its name.

# The bytes of `file` as the body of a C array, ended by a 0 that keeps it from being empty.
function(array_of file out_var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 32 bytes, for a compiler's and a reader's sake.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
  set(${out_var} "{\n    ${bytes}0}" PARENT_SCOPE)
endfunction()

if(DEFINED FILES)
  string(REPLACE "|" ";" files "${FILES}")
  string(REPLACE "|" ";" generated "${GENERATED}")
  # Each file as "served name>path".
  set(entries "")
  foreach(name IN LISTS files)
    list(APPEND entries "${name}>${BASE}/${name}")
  endforeach()
  foreach(path IN LISTS generated)
    get_filename_component(name "${path}" NAME)
    list(APPEND entries "${PREFIX}/${name}>${path}")
  endforeach()
  set(arrays "")
  set(rows "")
  set(n 0)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" ">" split)
    string(SUBSTRING "${entry}" 0 ${split} name)
    math(EXPR from "${split} + 1")
    string(SUBSTRING "${entry}" ${from} -1 path)
    array_of("${path}" array)
    string(APPEND arrays "// ${name}\nconstexpr unsigned char File${n}[] = ${array};\n\n")
    string(APPEND rows "        {\"${name}\", {reinterpret_cast<const char*>(File${n}), sizeof File${n} - 1}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  string(CONCAT text
    "// Made by cmake/Embed.cmake from ${BASE}: do not edit.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace {\n\n${arrays}}  // namespace\n\n"
    "std::span<const EmbeddedFile> ${FUNCTION}() {\n"
    "    static const EmbeddedFile files[] = {\n${rows}    };\n"
    "    return files;\n}\n")
else()
  array_of("${INPUT}" array)
  string(CONCAT text
    "// Made by cmake/Embed.cmake from ${INPUT}: do not edit.\n"
    "#include <string_view>\n\n"
    "namespace {\n\n"
    "constexpr unsigned char Bytes[] = ${array};\n\n"
    "}  // namespace\n\n"
    "std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(Bytes), sizeof Bytes - 1}; }\n")
endif()

file(WRITE "${OUTPUT}.new" "${text}")
# Only a changed source is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
