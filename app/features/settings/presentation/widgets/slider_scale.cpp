#include "features/settings/presentation/widgets/slider_scale.h"

#include <algorithm>
#include <cmath>

namespace kv::settings {

double SliderScale::valueAt(int position) const
{
    const int clamped = std::clamp(position, 0, divisions);
    return clamped == divisions ? max : min + clamped * step();
}

int SliderScale::positionOf(double value) const
{
    const auto position = static_cast<int>(std::lround((value - min) / step()));
    return std::clamp(position, 0, divisions);
}

long long roundHalfUp(double value)
{
    return static_cast<long long>(std::floor(value + 0.5));
}

} // namespace kv::settings
