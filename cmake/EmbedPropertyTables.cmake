# cmake -DINPUTS=<a.tsv|b.tsv|...> -DOUTPUT=<file.cpp> -P EmbedPropertyTables.cmake
# Writes the control property tables into a source file, one string each, found by file name.
set(cases "")
string(REPLACE "|" ";" inputs "${INPUTS}")
foreach(input ${inputs})
  file(READ ${input} text)
  string(FIND "${text}" ")tsv\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the string delimiter )tsv\"")
  endif()
  get_filename_component(name ${input} NAME)
  string(APPEND cases "    if (file == \"${name}\") {
        static constexpr char text[] = R\"tsv(${text})tsv\";
        return {text, sizeof text - 1};
    }
")
endforeach()
file(WRITE ${OUTPUT}.new "// Made at build time from the property tables beside app/controls.tsv.
#include \"app/control_tables.h\"

std::string_view app::builtInPropertyTableText(std::string_view file) {
${cases}    return {};
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
