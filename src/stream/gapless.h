#pragma once

#include <cstdint>

namespace sondrel {

class FrameSource;

// What a gapless player plays of a source, in its decoder's output counted
// from the start of its first entry's frame (entry k's frame gives out
// samples k * samples_per_frame on): it skips the encoder delay and the
// decoder's own (from the first frame the file holds), and stops the end
// padding less the decoder's delay before the frames end. A source whose
// header states neither is played whole.
std::int64_t heard_from(const FrameSource& source);
std::int64_t heard_to(const FrameSource& source, unsigned samples_per_frame);

// Samples of entry first's frame on that its source does not play (the
// first range of a save starts with them unheard), and of entry last's
// frame and before that it does not play (the last range ends with them).
std::uint32_t unheard_before(const FrameSource& source, std::uint32_t first, unsigned samples_per_frame);
std::uint32_t unheard_after(const FrameSource& source, std::uint32_t last, unsigned samples_per_frame);

}  // namespace sondrel
