/*
 * Picks the spacing of a time ruler, lists the tick times in a stretch and words their labels. The
 * functions share no state; the step the first returns is the step_ms the other two take.
 */
#include "ui/ruler_ticks.h"

#include <cstdio>

#include "document/display_text.h"

namespace sondrel {

std::int64_t RulerStepMs(double ms_per_pixel, int min_pixels)
{
    static constexpr std::int64_t kSteps[] = {
        1,     2,     5,      10,     20,     50,     100,     200,     500,     1000,     2000,    5000,
        10000, 15000, 30000,  60000,  120000, 300000, 600000,  900000,  1800000, 3600000, 7200000, 18000000,
    };
    // At 10 ms a pixel and 60 pixels, 600 ms are wanted; the steps rise, so the first that fits,
    // 1000, is the shortest.
    const double wanted = ms_per_pixel * min_pixels;
    for (std::int64_t step : kSteps)
        if (static_cast<double>(step) >= wanted)
            return step;
    return kSteps[std::size(kSteps) - 1];
}

std::string RulerLabel(std::int64_t ms, std::int64_t step_ms)
{
    if (step_ms < 1000)
        return format_time_ms(ms);
    const long long s = ms / 1000;
    char text[32];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    return text;
}

std::vector<std::int64_t> RulerTickTimes(std::int64_t first_ms, std::int64_t last_ms, std::int64_t step_ms)
{
    std::vector<std::int64_t> times;
    if (step_ms <= 0 || last_ms < first_ms)
        return times;
    // The start is rounded up to a multiple: from 1200 with step 500, 1699 / 500 * 500 gives 1500.
    for (std::int64_t t = (first_ms + step_ms - 1) / step_ms * step_ms; t <= last_ms; t += step_ms)
        times.push_back(t);
    return times;
}

}  // namespace sondrel
