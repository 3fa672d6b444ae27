#pragma once

#include <string>
#include <vector>

namespace sondrel::test {

// A file as libmpg123 decodes it, frame by frame, without gapless trimming
// (an Info/Xing frame is read as such and yields no audio).
struct Decoded {
    bool ok = false;  // opened, decoded to the end without an error
    long rate = 0;
    int channels = 0;
    std::vector<std::vector<short>> frames;
    std::size_t samples() const;
};

Decoded decode_with_mpg123(const std::string& path, bool gapless = false);

}  // namespace sondrel::test
