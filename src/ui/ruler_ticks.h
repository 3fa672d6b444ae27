#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel {

// The time ruler's spacing: the shortest of the usual steps (milliseconds to
// hours) whose labels stand at least min_pixels apart when ms_per_pixel
// milliseconds of playing time lie on a pixel.
std::int64_t RulerStepMs(double ms_per_pixel, int min_pixels);

// A tick's label: "mm:ss" or "hh:mm:ss" for whole seconds, with ".fff"
// where the step is shorter than a second.
std::string RulerLabel(std::int64_t ms, std::int64_t step_ms);

// The times of the ticks from first_ms to last_ms (multiples of step_ms).
std::vector<std::int64_t> RulerTickTimes(std::int64_t first_ms, std::int64_t last_ms, std::int64_t step_ms);

}  // namespace sondrel
