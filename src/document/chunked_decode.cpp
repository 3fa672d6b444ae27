#include "document/chunked_decode.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/float_frame_decoder.h"
#include "document/document_render.h"
#include "document/sondrel_doc.h"

namespace sondrel {

namespace {

// A chunk's decoder starts this many bytes of frames before the frame that
// precedes its first needed one, and at least kPrerollFrames before that
// frame: the predecessor's main data lies at most 511 bytes back, and it
// must decode whole for its overlap into the first needed frame.
constexpr std::size_t kPrerollBytes = 2048;
constexpr std::size_t kPrerollFrames = 2;
constexpr std::chrono::milliseconds kQuestionEvery{20};

// What a chunk's frames must share: one output format, one frame length.
struct Format {
    std::uint32_t rate = 0;
    unsigned channels = 0;
    std::uint32_t samples = 0;  // per frame
    bool operator==(const Format&) const = default;
};

Format format_of(const FrameHeader& header)
{
    return {header.sample_rate_hz(), header.mode == kChannelModeMono ? 1u : 2u, header.samples()};
}

// The rendered frames one chunk's decoder gets: preroll, the frames the
// chunk needs, and the one after (the decoder may wait for the next header
// to give out a frame).
struct ChunkFrames {
    std::size_t k = 0;
    std::uint64_t first_frame = 0;  // its number among the rendered frames
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ends;
    std::vector<std::int32_t> numbers;  // each frame's list index, -1 for a carrier

    std::size_t count() const { return ends.size(); }
    std::size_t begin_of(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    void append(const std::uint8_t* frame, std::size_t size, std::int32_t number)
    {
        bytes.insert(bytes.end(), frame, frame + size);
        ends.push_back(bytes.size());
        numbers.push_back(number);
    }
    // The tail of before that a chunk starting after it decodes from.
    void take_preroll(const ChunkFrames& before, std::uint64_t next_frame)
    {
        const std::size_t held = before.count();
        std::size_t from = held > 0 ? held - 1 : 0;  // the predecessor
        std::size_t bytes_before = 0;
        while (from > 0 && (bytes_before < kPrerollBytes || held - from < kPrerollFrames + 1)) {
            --from;
            bytes_before += before.ends[from] - before.begin_of(from);
        }
        from -= static_cast<std::size_t>((before.first_frame + from) % kFramesInSynthesisTurn);
        first_frame = next_frame - (held - from);
        for (std::size_t i = from; i < held; ++i)
            append(before.bytes.data() + before.begin_of(i), before.ends[i] - before.begin_of(i), before.numbers[i]);
    }
};

// What the threads decoding chunks share.
struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> decoded{0};  // frames, preroll included
    std::mutex lock;
    bool format_changed = false;  // a chunk decoded other than the frames said
    std::string why;              // the first failure

    void fail(const std::string& reason)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (why.empty())
            why = reason;
        stop = true;
    }
    void mismatch()
    {
        std::lock_guard<std::mutex> hold(lock);
        format_changed = true;
        stop = true;
    }
};

void decode_chunk(const ChunkFrames& chunk, const Format& format, const ChunkConsumer& consumer, Shared& shared)
{
    if (shared.stop)
        return;
    Result<std::unique_ptr<FloatFrameDecoder>> decoder = FloatFrameDecoder::create();
    if (!decoder) {
        shared.fail(decoder.error());
        return;
    }
    if (consumer.numbered)
        consumer.numbered(chunk.k, chunk.first_frame, chunk.numbers);
    std::uint64_t at = chunk.first_frame * format.samples;
    bool held_format = true;
    bool took = true;
    const FloatFrameDecoder::Got got = [&](const float* samples, std::size_t frames, unsigned channels,
                                           unsigned long rate) {
        held_format = channels == format.channels && rate == format.rate;
        took = held_format && consumer.take(chunk.k, at, samples, frames);
        at += frames;
        return took && !shared.stop.load(std::memory_order_relaxed);
    };
    for (std::size_t i = 0; i < chunk.count(); ++i) {
        const std::size_t begin = chunk.begin_of(i);
        if (!decoder.value()->take(chunk.bytes.data() + begin, static_cast<std::uint32_t>(chunk.ends[i] - begin), got))
            break;
        shared.decoded.fetch_add(1, std::memory_order_relaxed);
    }
    consumer.ended(chunk.k);
    if (shared.stop)
        return;
    // Every frame came out, one frame's samples each, or the decoder left
    // one out: one pass then measures what it measures.
    const std::uint64_t expected = (chunk.first_frame + chunk.count()) * format.samples;
    if (!held_format || (took && at != expected))
        shared.mismatch();
    else if (!took)
        shared.fail("out of memory");
}

}  // namespace

ChunkedDecoding decode_in_chunks(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                 const ChunkedDecodeSettings& settings, const ChunkConsumer& consumer,
                                 const std::function<bool(std::uint32_t)>& go_on)
{
    return decode_in_chunks(doc.frames(), doc.SegmentsOf(first, last), settings, consumer, go_on);
}

ChunkedDecoding decode_in_chunks(const FrameList& list, const std::vector<Segment>& runs,
                                 const ChunkedDecodeSettings& settings, const ChunkConsumer& consumer,
                                 const std::function<bool(std::uint32_t)>& go_on)
{
    std::uint32_t frames = 0;
    for (const Segment& run : runs)
        frames += run.count;
    std::optional<LoudnessChunkPlan> plan;
    Format format;
    bool mixed = false;
    Shared shared;
    std::deque<ChunkFrames> open;  // at most two: where chunks overlap
    std::size_t next_chunk = 0;
    std::uint64_t rendered = 0;
    SideBySideQueue queue(settings.width);  // after what its jobs use: it ends first

    auto hand = [&](ChunkFrames&& chunk) {
        auto held = std::make_shared<const ChunkFrames>(std::move(chunk));
        queue.hand([held, format, &consumer, &shared] { decode_chunk(*held, format, consumer, shared); });
    };
    auto progress = [&] {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(shared.decoded.load(std::memory_order_relaxed), frames));
    };
    auto asked = [&](std::uint32_t) { return !go_on || go_on(progress()); };

    FrameRenderer renderer(list_levels(list), [&](OutputFrame& frame, std::uint16_t) {
        if (!frame.layer3() || (plan && format_of(frame.header) != format)) {
            mixed = true;
            return false;
        }
        if (!plan) {
            format = format_of(frame.header);
            plan.emplace(format.rate, std::uint64_t{frames} * format.samples, settings.chunk_seconds);
            consumer.planned(*plan, format.channels, format.samples);
        }
        if (shared.stop)
            return false;
        if (next_chunk < plan->count() && rendered == plan->needs_from(next_chunk) / format.samples) {
            ChunkFrames chunk;
            chunk.k = next_chunk++;
            chunk.first_frame = rendered;
            if (!open.empty())
                chunk.take_preroll(open.back(), rendered);
            open.push_back(std::move(chunk));
        }
        for (ChunkFrames& chunk : open)
            chunk.append(frame.bytes.data(), frame.size, static_cast<std::int32_t>(frame.tag));
        while (!open.empty() && !plan->last(open.front().k) &&
               rendered == (plan->needs_to(open.front().k) - 1) / format.samples + 1) {
            hand(std::move(open.front()));
            open.pop_front();
        }
        ++rendered;
        return true;
    });
    if (!renderer.ok())
        return {ChunkedEnd::failed, "out of memory"};

    auto stopped = [&](ChunkedDecoding outcome) {
        shared.stop = true;
        while (!queue.wait_for(kQuestionEvery)) {
        }
        return outcome;
    };
    const Result<RenderEnd> end = render_runs(runs, renderer, asked, settings.preroll_at_start);
    if (!end)
        return stopped({ChunkedEnd::failed, end.error()});
    if (end.value() == RenderEnd::cancelled)
        return stopped({ChunkedEnd::cancelled, {}});
    if (mixed)
        return stopped({ChunkedEnd::not_one_format, {}});
    if (end.value() == RenderEnd::finished) {
        if (OutputFrame flush; renderer.flush_frame(flush))
            for (ChunkFrames& chunk : open)
                chunk.append(flush.bytes.data(), flush.size, -1);
        while (!open.empty()) {
            hand(std::move(open.front()));
            open.pop_front();
        }
        while (!queue.wait_for(kQuestionEvery))
            if (!asked(0))
                return stopped({ChunkedEnd::cancelled, {}});
    } else {
        stopped({});  // a chunk failed: the others end too
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.format_changed)
        return {ChunkedEnd::not_one_format, {}};
    if (!shared.why.empty())
        return {ChunkedEnd::failed, shared.why};
    return {ChunkedEnd::done, {}};
}

}  // namespace sondrel
