#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// The texts the bars show for frame properties; empty for unknown codes.
std::string channel_mode_text(std::int32_t mode);
std::string version_text(std::int32_t version_code);
std::string layer_text(std::int32_t layer_code);

// "mm:ss.fff" below one hour, "hh:mm:ss.fff" from one hour on; empty for -1.
std::string format_time_ms(std::int64_t ms);

}  // namespace sondrel
