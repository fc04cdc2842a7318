// Maps a value range with a fixed number of equal divisions onto slider positions. The slider
// has many positions per division, so its knob stands where a value lies also between two
// divisions (a stored 1080 on a scale whose divisions are 1027 and 1129), while the user's moves
// land on divisions.
#pragma once

namespace kv::settings {

struct SliderScale {
    double min = 0;
    double max = 1;
    int divisions = 1;

    static constexpr int kPositionsPerDivision = 100;

    double step() const { return (max - min) / divisions; }
    int positionCount() const { return divisions * kPositionsPerDivision; }

    // The value of a division (0 to divisions).
    double valueAt(int division) const;
    // The knob position of a value; values outside the range sit at the nearer end.
    int positionOf(double value) const;
    // The division nearest to a knob position.
    int divisionAt(int position) const;
    // The first division above, or below, a value (a value on a division moves one step).
    int divisionAbove(double value) const;
    int divisionBelow(double value) const;
};

// The whole number nearest to value, halves rounded up (1.5 shows 2).
long long roundHalfUp(double value);

} // namespace kv::settings
