# vk_register_header(<chip>): makes generated/hardware/<chip>_registers.h in the build tree from
# hardware/data/<chip>-registers.tsv (index, name, address; "#" starts the header line). The header holds one constant per register, named as the chip maker
# names it, and the register map in the file's order. Made again whenever the data file changes.
function(vk_register_header chip)
  set(tsv ${PROJECT_SOURCE_DIR}/hardware/data/${chip}-registers.tsv)
  set(out_dir ${PROJECT_BINARY_DIR}/generated)
  string(TOUPPER ${chip} upper)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tsv})

  file(STRINGS ${tsv} lines)
  set(constants "")
  set(entries "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)\t([A-Z][A-Z0-9_]*)\t0x([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])$")
      message(FATAL_ERROR "${tsv}: not a register row: '${line}'")
    endif()
    set(index ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    string(TOUPPER ${CMAKE_MATCH_3} address)
    if(NOT index EQUAL count)
      message(FATAL_ERROR "${tsv}: row ${name} has index ${index}, expected ${count}")
    endif()
    string(APPEND constants "inline constexpr uint16_t ${name} = 0x${address};\n")
    string(APPEND entries "    {\"${name}\", ${name}, false},\n")
    math(EXPR count "${count} + 1")
  endforeach()

  file(CONFIGURE OUTPUT ${out_dir}/hardware/${chip}_registers.h @ONLY CONTENT
"// Made by the build from hardware/data/${chip}-registers.tsv: change that file, not this one.
#pragma once

#include \"hardware/register_maps.h\"

#include <array>
#include <cstdint>

namespace hw::${chip} {

// ${upper} register addresses by the chip maker's register names.
${constants}
// Every ${upper} register in the order of the chip maker's register map.
inline constexpr std::array<RegisterContent, ${count}> RegisterMap{{
${entries}}};

}  // namespace hw::${chip}
")
endfunction()
