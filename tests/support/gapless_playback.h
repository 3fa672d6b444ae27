#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sondrel::test {

// A file's samples, interleaved, as a gapless player gives them out: the
// encoder delay and end padding its LAME header states taken off.
std::vector<short> ffmpeg_gapless(const std::string& path);
std::vector<short> mpg123_gapless(const std::string& path);

// Whether the parts, played back to back by ffmpeg and by libmpg123 (each
// gapless), give the whole file's samples, each within one LSB.
::testing::AssertionResult play_as_whole(const std::string& whole, const std::vector<std::string>& parts);

}  // namespace sondrel::test
