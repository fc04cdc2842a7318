// How the photo grid fills the window: 6 columns and 8 pixels around the grid below 768
// logical pixels of window width, 16 columns and 12 pixels from there on.
#pragma once

namespace kv::distribution::photo_grid_layout {

constexpr int kWideWindow = 768;

constexpr int columns(int windowWidth)
{
    return windowWidth < kWideWindow ? 6 : 16;
}

constexpr int padding(int windowWidth)
{
    return windowWidth < kWideWindow ? 8 : 12;
}

} // namespace kv::distribution::photo_grid_layout
