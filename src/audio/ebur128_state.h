#pragma once

#include <ebur128.h>
#include <memory>

namespace sondrel {

// A libebur128 state, destroyed with its owner.
struct Ebur128StateDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using Ebur128State = std::unique_ptr<ebur128_state, Ebur128StateDeleter>;

// What a measurement asks of libebur128: integrated loudness and range.
inline constexpr int kLoudnessModes = EBUR128_MODE_I | EBUR128_MODE_LRA;

}  // namespace sondrel
