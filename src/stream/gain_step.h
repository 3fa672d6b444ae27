#pragma once

#include <cmath>
#include <cstdint>

#include "stream/side_info.h"

namespace sondrel {

// One step of global_gain scales a frame's samples by 2^(1/4):
// 20 * log10(2) / 4 dB.
inline constexpr double kGainStepDb = 1.5051499783199060;
inline constexpr int kLargestGlobalGain = (1 << SideInfoLayout::kGlobalGainBits) - 1;
// A change of more steps than global_gain has clips every frame.
inline constexpr double kLargestGainChangeDb = kLargestGlobalGain * kGainStepDb;
// A target level that keeps a frame's gains as they are.
inline constexpr std::int32_t kKeepLevel = 0xFFFF;

// The whole number of steps nearest to db; a change of more steps than
// global_gain has (or none that is a number) is held to that many.
inline int gain_steps_of_db(double db)
{
    const double steps = db / kGainStepDb;
    if (!(std::fabs(steps) <= kLargestGlobalGain))
        return std::isnan(steps) ? 0 : (steps < 0 ? -kLargestGlobalGain : kLargestGlobalGain);
    return static_cast<int>(std::lround(steps));
}
inline double db_of_gain_steps(int steps)
{
    return steps * kGainStepDb;
}
// What steps of global_gain multiply every decoded sample by.
inline double gain_factor_of_steps(int steps)
{
    return std::exp2(steps / 4.0);
}

}  // namespace sondrel
