/*
 * Maps the window width to a size class and derives the grid's columns, gaps, tile shape and page
 * margin from it.
 */
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"

#include <algorithm>

namespace kv::photo_selection {

WindowClass windowClassOf(int windowWidth)
{
    if (windowWidth < kNarrowBelow)
        return WindowClass::Narrow;
    return windowWidth < kMediumBelow ? WindowClass::Medium : WindowClass::Wide;
}

// A 600 wide window is Narrow: (600 - 48) / 2 = 276, and 600 / 276 gives 2 columns. At 1400 the
// fixed 200 gives 7, and from 1600 on the clamp holds 8.
int gridColumnCount(int windowWidth)
{
    int columnWidth = 200;
    switch (windowClassOf(windowWidth)) {
    case WindowClass::Narrow:
        columnWidth = (windowWidth - 48) / 2;
        break;
    case WindowClass::Medium:
        columnWidth = (windowWidth - 80) / 3;
        break;
    case WindowClass::Wide:
        break;
    }
    // Widths up to 49 leave a column width of zero or less, which must not reach the division.
    if (columnWidth <= 0)
        return 1;
    return std::clamp(windowWidth / columnWidth, 1, 8);
}

int tileGap(WindowClass windowClass)
{
    return windowClass == WindowClass::Narrow ? 6 : 8;
}

double tileAspect(WindowClass windowClass)
{
    return windowClass == WindowClass::Narrow ? 0.75 : 0.85;
}

int pageMargin(WindowClass windowClass)
{
    switch (windowClass) {
    case WindowClass::Narrow:
        return 8;
    case WindowClass::Medium:
        return 16;
    case WindowClass::Wide:
        break;
    }
    return 24;
}

} // namespace kv::photo_selection
