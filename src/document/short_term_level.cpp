#include "document/short_term_level.h"

#include <cmath>
#include <limits>

namespace sondrel {

namespace {

// Ten blocks of about 10 ms make a window; the windows step a block at a time.
constexpr std::uint64_t kBlocksPerSecond = 100;
constexpr std::size_t kBlocksPerWindow = kShortTermWindowMs * kBlocksPerSecond / 1000;

// Sums of squares per block, of the blocks that begin in one chunk.
struct ChunkBlocks {
    std::uint64_t first_block = 0;
    std::vector<double> squares;
    std::vector<std::uint32_t> samples;
};

}  // namespace

float dbfs_of_mean_square(double mean_square)
{
    return mean_square > 0 ? static_cast<float>(10 * std::log10(mean_square)) : -std::numeric_limits<float>::infinity();
}

Result<std::optional<ShortTermLevels>> short_term_levels(const CSondrelDoc& doc, std::uint32_t first,
                                                        std::uint32_t last,
                                                        const std::function<bool(std::uint32_t)>& go_on,
                                                        const ChunkedDecodeSettings& settings)
{
    using Outcome = Result<std::optional<ShortTermLevels>>;
    std::vector<ChunkBlocks> chunks;
    std::uint64_t block_frames = 0;
    std::uint64_t rate = 0;
    unsigned channels = 0;
    std::vector<std::uint64_t> owns_to;
    ChunkConsumer consumer;
    consumer.planned = [&](const LoudnessChunkPlan& plan, unsigned c, std::uint32_t) {
        rate = plan.rate();
        channels = c;
        block_frames = std::max<std::uint64_t>(1, (rate + kBlocksPerSecond / 2) / kBlocksPerSecond);
        chunks.resize(plan.count());
        for (std::size_t k = 0; k < plan.count(); ++k) {
            owns_to.push_back(plan.needs_to(k));
            chunks[k].first_block = (plan.start(k) + block_frames - 1) / block_frames;
        }
    };
    // A chunk takes the blocks that begin in it, whole: the frame decoded
    // after its last needed one completes the one that runs over its end.
    consumer.take = [&](std::size_t k, std::uint64_t at, const float* samples, std::size_t frames) {
        ChunkBlocks& blocks = chunks[k];
        const std::uint64_t end_block = owns_to[k] == std::numeric_limits<std::uint64_t>::max()
                                            ? std::numeric_limits<std::uint64_t>::max()
                                            : (owns_to[k] + block_frames - 1) / block_frames;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t block = (at + i) / block_frames;
            if (block < blocks.first_block || block >= end_block)
                continue;
            const std::size_t slot = static_cast<std::size_t>(block - blocks.first_block);
            if (slot >= blocks.squares.size()) {
                blocks.squares.resize(slot + 1, 0.0);
                blocks.samples.resize(slot + 1, 0);
            }
            double sum = 0;
            for (unsigned c = 0; c < channels; ++c) {
                const double x = samples[i * channels + c];
                sum += x * x;
            }
            blocks.squares[slot] += sum;
            blocks.samples[slot] += channels;
        }
        return true;
    };
    consumer.ended = [](std::size_t) {};
    const ChunkedDecoding decoded = decode_in_chunks(doc, first, last, settings, consumer, go_on);
    switch (decoded.end) {
    case ChunkedEnd::cancelled:
        return Outcome(std::nullopt);
    case ChunkedEnd::failed:
        return Outcome::failure(decoded.why);
    case ChunkedEnd::not_one_format:
        return Outcome::failure("frames of more than one rate or channel count");
    case ChunkedEnd::done:
        break;
    }
    std::vector<double> squares;
    std::vector<std::uint32_t> counts;
    for (const ChunkBlocks& blocks : chunks) {
        squares.insert(squares.end(), blocks.squares.begin(), blocks.squares.end());
        counts.insert(counts.end(), blocks.samples.begin(), blocks.samples.end());
    }
    ShortTermLevels levels;
    levels.hop_ms = rate ? 1000.0 * static_cast<double>(block_frames) / static_cast<double>(rate) : 0;
    levels.window_ms = levels.hop_ms * kBlocksPerWindow;
    for (std::size_t end = kBlocksPerWindow; end <= squares.size(); ++end) {
        double sum = 0;
        std::uint64_t count = 0;
        for (std::size_t b = end - kBlocksPerWindow; b < end; ++b) {
            sum += squares[b];
            count += counts[b];
        }
        const double mean = count ? sum / static_cast<double>(count) : 0.0;
        levels.dbfs.push_back(dbfs_of_mean_square(mean));
    }
    return Outcome(std::optional<ShortTermLevels>(std::move(levels)));
}

}  // namespace sondrel
