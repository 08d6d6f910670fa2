/*
 * Returns the register map stored in the board facts for a board type.
 */
#include "hardware/register_maps.h"

#include "hardware/boards.h"

namespace hw {

std::span<const RegisterContent> RegisterMapForBoard(uint8_t board) { return boardFacts(board).registerMap; }

}  // namespace hw
