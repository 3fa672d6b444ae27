#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sondrel {

// The texts the bars show for frame properties; empty for unknown codes.
std::string channel_mode_text(std::int32_t mode);
// A sampling rate and channel count as a user compares them: "44100 Hz
// stereo" (every mode but mono counts as stereo).
std::string rate_and_channels_text(std::uint32_t hz, bool mono);
std::string version_text(std::int32_t version_code);
std::string layer_text(std::int32_t layer_code);

// "mm:ss.fff" below one hour, "hh:mm:ss.fff" from one hour on; empty for -1.
std::string format_time_ms(std::int64_t ms);

// A gain change as the user reads it: "+3.0 dB", "-4.5 dB".
std::string format_gain_db(double db);

// Whether text is one or more decimal digits and nothing else.
bool all_digits(const std::string& text);

// A typed time in ms: "mm:ss.fff", "hh:mm:ss.fff" (the fraction optional)
// or seconds with an s ("10.5s"); with bare_seconds also without the s, as
// the editor's fields take it (the command line keeps bare numbers for
// frame indexes).
std::optional<std::uint64_t> parse_time_ms(const std::string& text, bool bare_seconds = false);

}  // namespace sondrel
