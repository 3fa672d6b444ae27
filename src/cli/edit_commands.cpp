/*
 * Builds a new document out of frames of existing ones and saves it, either by taking ranges from
 * one file or by putting whole files one after another. Both ways start from an empty document of
 * a Session, add to it with AppendRuns and finish in save, which refuses an empty result.
 * resolve_range turns a parsed range into an inclusive pair of frame indexes. Status 2 stands for
 * a range that cannot be read or holds no frame, status 1 for a refused join or a failed save.
 */
#include <algorithm>
#include <iostream>
#include <vector>

#include "cli/commands.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "stream/file.h"
#include "stream/frame_header.h"

namespace sondrel::cli {

namespace {

constexpr int kUsageError = 2;

}  // namespace

// Sets first and last, both inclusive, only when it returns true. An index range must start inside
// the document, but its end is cut to the last frame: with 100 frames, 90-200 gives 90 to 99,
// while 100-200 gives false. For a time range the choice is left to FramesStartingIn.
bool resolve_range(const CSondrelDoc& doc, const RangeSpec& range, std::uint32_t& first, std::uint32_t& last)
{
    const std::uint32_t n = doc.GetFrameCount();
    if (n == 0)
        return false;
    if (!range.by_time) {
        if (range.first >= n)
            return false;
        first = static_cast<std::uint32_t>(range.first);
        // The minimum is taken in 64 bits before the cast, so a very large end cannot wrap into a
        // small index.
        last = static_cast<std::uint32_t>(std::min<std::uint64_t>(range.last, n - 1));
        return true;
    }
    const auto span = doc.FramesStartingIn(range.first, range.last);
    if (!span)
        return false;
    first = span->first;
    last = span->last;
    return true;
}

namespace {

int save(CSondrelDoc& result, const std::string& out)
{
    if (result.GetFrameCount() == 0) {
        std::cerr << "sondrel-cli: nothing to write\n";
        return 1;
    }
    if (!result.OnSaveDocument(out)) {
        std::cerr << "sondrel-cli: " << result.SaveError() << "\n";
        return 1;
    }
    const std::uint32_t frames = result.GetFrameCount();
    // The index one past the last frame gives the length of the whole result.
    const std::uint32_t ms = result.GetTimeAt(frames);
    std::cout << "wrote " << out << ": " << frames << " frames, " << format_time_ms(ms) << " (" << ms << " ms)\n";
    return 0;
}

}  // namespace

// Parses every range before opening the file, so a malformed one costs no reading. The runs go to
// AppendRuns in the order of the command line, without sorting or merging, and keeps[k] stays the
// text of ranges[k] for messages.
int run_cut(const std::string& path, const std::string& out, const std::vector<std::string>& keeps)
{
    std::vector<RangeSpec> ranges;
    for (const std::string& keep : keeps) {
        const auto range = parse_range(keep);
        if (!range) {
            std::cerr << "sondrel-cli: not a range: '" << keep << "' (A-B frame indexes, or T1-T2 times)\n";
            return kUsageError;
        }
        ranges.push_back(*range);
    }
    // Only as much of the file is read as the ranges reach into, and some
    // frames more: the last frame a range takes is never the last read.
    // Ranges of both kinds, or open to the end, read it all.
    constexpr std::uint64_t kMarginMs = 1000;
    constexpr std::uint64_t kMarginFrames = 40;
    std::uint64_t reach_ms = UINT64_MAX;
    std::uint32_t reach_frames = UINT32_MAX;
    const bool all_by_time = std::all_of(ranges.begin(), ranges.end(), [](const RangeSpec& r) { return r.by_time; });
    const bool all_by_frame = std::none_of(ranges.begin(), ranges.end(), [](const RangeSpec& r) { return r.by_time; });
    // With the frame ranges 10-20 and 50-60, reach is 60 and the frame limit becomes 100, while
    // the time limit stays at its maximum. The comparisons below keep the added margin from
    // overflowing; an end too large for them leaves the limit at its maximum.
    std::uint64_t reach = 0;
    for (const RangeSpec& range : ranges)
        reach = std::max(reach, range.last);
    if (all_by_time && reach < UINT64_MAX - kMarginMs)
        reach_ms = reach + kMarginMs;
    if (all_by_frame && reach < UINT32_MAX - kMarginFrames)
        reach_frames = static_cast<std::uint32_t>(reach + kMarginFrames);
    Session session;
    auto opened = session.open_first_part(path, reach_ms, reach_frames);
    if (!opened)
        return report_open_failure(path, opened.error());
    auto source = opened.take();
    auto result = session.empty();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!resolve_range(*source, ranges[k], first, last)) {
            std::cerr << "sondrel-cli: range '" << keeps[k] << "' holds no frame of '" << path << "'\n";
            return kUsageError;
        }
        runs.emplace_back(first, last);
    }
    if (!result->AppendRuns(*source, runs)) {
        std::cerr << "sondrel-cli: the ranges hold more than " << kMaxDocumentMarkers << " markers\n";
        return 1;
    }
    return save(*result, out);
}

int run_join(const std::vector<std::string>& paths, const std::string& out, bool allow_mixed)
{
    Session session;
    auto result = session.empty();
    std::string first_format;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        auto opened = session.open(path);
        if (!opened)
            return report_open_failure(path, opened.error());
        auto doc = opened.take();
        // Players play a stream of two rates or channel counts wrongly (or
        // half of it); stereo, joint stereo and dual channel mix freely.
        const std::string format =
            rate_and_channels_text(doc->GetFrameSampleRate(0), doc->GetFrameMode(0) == kChannelModeMono);
        if (k == 0) {
            first_format = format;
        } else if (format != first_format && !allow_mixed) {
            std::cerr << "sondrel-cli: '" << path << "' is " << format << "; '" << paths[0] << "' is " << first_format
                      << ": players cannot play such a join (--allow-mixed joins them anyway)\n";
            return 1;
        }
        // Thousands of parts may be joined under a small descriptor limit:
        // each input's file is open only while it is read.
        doc->frame(0).source->file()->open_only_while_read();
        // The pair covers the whole input, both ends included. After a refusal the layer codes are
        // compared only to choose the message.
        if (!result->AppendRuns(*doc, {{0, doc->GetFrameCount() - 1}})) {
            std::cerr << "sondrel-cli: '" << path << "': "
                      << (doc->GetLayerCode() != result->GetLayerCode()
                              ? std::string("Another MPEG layer: it cannot follow the files before it")
                              : "more than " + std::to_string(kMaxDocumentMarkers) + " markers in all")
                      << "\n";
            return 1;
        }
    }
    return save(*result, out);
}

}  // namespace sondrel::cli
