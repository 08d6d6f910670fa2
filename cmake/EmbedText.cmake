# cmake -DINPUT=<text file> -DOUTPUT=<file.cpp> -DHEADER=<header> -DFUNCTION=<qualified name>
#       -P EmbedText.cmake
# Writes a text file into a source file as one string, returned by FUNCTION (a
# std::string_view function declared in HEADER), so the program carries it.
file(READ ${INPUT} text)
string(FIND "${text}" ")txt\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the string delimiter )txt\"")
endif()
file(WRITE ${OUTPUT}.new "// Made at build time from ${INPUT}.
#include \"${HEADER}\"

std::string_view ${FUNCTION}() {
    static constexpr char text[] = R\"txt(${text})txt\";
    return {text, sizeof text - 1};
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
