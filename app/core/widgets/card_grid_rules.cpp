/*
 * Picks the card grid's column count: a width of 1000 gives 3, 1500 gives 4.
 */
#include "core/widgets/card_grid_rules.h"

namespace kv::core {

int cardGridColumns(int windowWidth)
{
    return std::clamp(windowWidth / 300, 1, 4);
}

} // namespace kv::core
