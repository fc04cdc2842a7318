// Sizes of the photo-selection tab that follow the width of the whole window, not of a panel.
#pragma once

namespace kv::photo_selection {

enum class WindowClass { Narrow, Medium, Wide };

constexpr int kNarrowBelow = 768;
constexpr int kMediumBelow = 1024;

WindowClass windowClassOf(int windowWidth);
// Columns of a panel's grid: the window width over a column width that depends on the class,
// held in 1 to 8.
int gridColumnCount(int windowWidth);
// Gap between tiles and tile width over height.
int tileGap(WindowClass windowClass);
double tileAspect(WindowClass windowClass);
// Outer margin of the page.
int pageMargin(WindowClass windowClass);

} // namespace kv::photo_selection
