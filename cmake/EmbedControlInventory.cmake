# cmake -DINPUT=<controls.tsv> -DOUTPUT=<file.cpp> -P EmbedControlInventory.cmake
# Writes the control inventory into a source file as one string, so the program carries it.
file(READ ${INPUT} text)
string(FIND "${text}" ")tsv\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the string delimiter )tsv\"")
endif()
file(WRITE ${OUTPUT}.new "// Made at build time from app/controls.tsv.
#include \"app/control_inventory.h\"

std::string_view app::builtInControlInventoryText() {
    static constexpr char text[] = R\"tsv(${text})tsv\";
    return {text, sizeof text - 1};
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
