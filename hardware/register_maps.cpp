#include "hardware/register_maps.h"

#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <array>

namespace hw {
namespace {

using Map = std::span<const RegisterContent>;

// By board type.
constexpr std::array<Map, 8> MapOfBoard{
    Map{}, stv0903::RegisterMap, stv0913::RegisterMap, stv0903::RegisterMap,
    Map{}, stv0910::RegisterMap, stv0910::RegisterMap, Map{},
};

}  // namespace

std::span<const RegisterContent> RegisterMapForBoard(uint8_t board) {
    return board < MapOfBoard.size() ? MapOfBoard[board] : Map{};
}

}  // namespace hw
