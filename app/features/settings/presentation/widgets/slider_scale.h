// Maps a value range with a fixed number of equal divisions onto slider positions.
#pragma once

namespace kv::settings {

struct SliderScale {
    double min = 0;
    double max = 1;
    int divisions = 1;

    double step() const { return (max - min) / divisions; }
    // The value at a slider position (0 to divisions).
    double valueAt(int position) const;
    // The nearest position; values outside the range sit at the nearer end.
    int positionOf(double value) const;
};

// The whole number nearest to value, halves rounded up (1.5 shows 2).
long long roundHalfUp(double value);

} // namespace kv::settings
