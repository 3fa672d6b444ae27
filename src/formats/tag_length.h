#pragma once

#include <cstdint>
#include <vector>

namespace sondrel {

// An ID3v2 tag's TLEN frame (the audio's length in milliseconds) goes stale
// when frames are cut. Returns the tag with TLEN set to length_ms, or left
// out when the new value would not fit the tag's padding, the rest of the
// tag byte for byte and the tag's size the same; nullopt-like empty result
// when the tag has no TLEN frame (or cannot be read as a tag).
// The largest ID3v2 tag read into memory to be changed (its length frame,
// its chapters); a larger one is copied as it is.
inline constexpr std::uint64_t kLargestEditedTag = 64 << 20;

std::vector<std::uint8_t> tag_with_length(const std::vector<std::uint8_t>& tag, std::uint64_t length_ms);

}  // namespace sondrel
