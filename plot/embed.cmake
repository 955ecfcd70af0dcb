# Turns a text file into a C++ source defining `const char NAME[]` with its text.
# cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")embedded\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's end marker")
endif()
file(WRITE "${OUTPUT}.new" "// Made from ${INPUT} when building; edit that file.\nnamespace kvadrix::plot {\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"embedded(${text})embedded\";\n}  // namespace kvadrix::plot\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
