/*
 * Converts between values, divisions and knob positions, keeping each result inside the scale. The
 * conversions divide by step() or by divisions, so max must differ from min and divisions must be
 * above zero.
 */
#include "features/settings/presentation/widgets/slider_scale.h"

#include <algorithm>
#include <cmath>

namespace kv::settings {
namespace {

// Values stored from divisions come back with rounding (1129 for 1128.9); within this many
// divisions of one they count as on it.
constexpr double kOnDivision = 0.01;

} // namespace

double SliderScale::valueAt(int division) const
{
    const int clamped = std::clamp(division, 0, divisions);
    // The last division returns max itself, since min plus the multiplied steps could miss it by a
    // rounding error.
    return clamped == divisions ? max : min + clamped * step();
}

int SliderScale::positionOf(double value) const
{
    const auto position = static_cast<int>(std::lround((value - min) / step() * kPositionsPerDivision));
    return std::clamp(position, 0, positionCount());
}

int SliderScale::divisionAt(int position) const
{
    // Position 149 gives division 1 and 150 gives 2.
    const auto division = static_cast<int>(std::lround(double(position) / kPositionsPerDivision));
    return std::clamp(division, 0, divisions);
}

int SliderScale::divisionAbove(double value) const
{
    const double exact = (value - min) / step();
    // With steps of 1 from 0, 3.995 counts as 4 and moves to 5; without the tolerance it would
    // creep to 4.
    return std::clamp(static_cast<int>(std::floor(exact + kOnDivision)) + 1, 0, divisions);
}

int SliderScale::divisionBelow(double value) const
{
    const double exact = (value - min) / step();
    // Mirrors divisionAbove(): 4.005 counts as 4 and moves to 3.
    return std::clamp(static_cast<int>(std::ceil(exact - kOnDivision)) - 1, 0, divisions);
}

long long roundHalfUp(double value)
{
    // Negative halves also go up: -1.5 gives -1, where std::lround would give -2.
    return static_cast<long long>(std::floor(value + 0.5));
}

} // namespace kv::settings
