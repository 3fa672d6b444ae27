/*
 * Builds a new document from ranges of one source file and saves it. The ranges are parsed first,
 * because they decide how much of the source has to be read; then they are resolved to frame runs,
 * checked for overlaps and appended in the order given. Ranges that cannot be parsed or hold no
 * frame end the run before anything is saved.
 */
#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "stream/file.h"

namespace sondrel::cli {

namespace {

int run_cut(const std::string& path, const std::string& out, const std::vector<std::string>& keeps, bool fit_seams)
{
    std::vector<RangeSpec> ranges;
    for (const std::string& keep : keeps) {
        std::string why;
        const auto range = parse_range(keep, &why);
        if (!range) {
            std::cerr << "sondrel-cli: '" << keep << "': " << why << "\n";
            return kUsageError;
        }
        ranges.push_back(*range);
    }
    // Only as much of the file is read as the ranges reach into, and some
    // frames more: the last frame a range takes is never the last read.
    // Ranges of both kinds, or open to the end, read it all.
    constexpr std::uint64_t kMarginMs = 1000;
    constexpr std::uint64_t kMarginFrames = 40;
    // The largest value means no limit. At most one of the two limits is lowered below, and with
    // ranges of both kinds neither is.
    std::uint64_t reach_ms = UINT64_MAX;
    std::uint32_t reach_frames = UINT32_MAX;
    const bool all_by_time = std::all_of(ranges.begin(), ranges.end(), [](const RangeSpec& r) { return r.by_time; });
    const bool all_by_frame = std::none_of(ranges.begin(), ranges.end(), [](const RangeSpec& r) { return r.by_time; });
    std::uint64_t reach = 0;
    for (const RangeSpec& range : ranges)
        reach = std::max(reach, range.last);
    // The guard keeps the sum from wrapping to a tiny limit when an end is at or near the largest
    // value. Otherwise a furthest end of 20000 ms gives a limit of 21000.
    if (all_by_time && reach < UINT64_MAX - kMarginMs)
        reach_ms = reach + kMarginMs;
    // The guard also makes the cast lossless: the sum stays below the 32-bit maximum. Ranges
    // ending at frames 200 and 500 give a limit of 540.
    if (all_by_frame && reach < UINT32_MAX - kMarginFrames)
        reach_frames = static_cast<std::uint32_t>(reach + kMarginFrames);
    Session session;
    auto opened = session.open_first_part(path, reach_ms, reach_frames);
    if (!opened)
        return report_open_failure(path, opened.error());
    auto source = opened.take();
    auto result = session.empty();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    // ranges and keeps were filled in step, so k finds the text the user typed for the message.
    // All ranges are resolved before the first frame is appended.
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!resolve_range(*source, ranges[k], first, last)) {
            std::cerr << "sondrel-cli: range '" << keeps[k] << "' holds no frame of '" << path << "'\n";
            return kUsageError;
        }
        runs.emplace_back(first, last);
    }
    // Ranges may overlap on purpose (a part twice), but rarely: each
    // overlap is said, with the stretch that is kept twice.
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (std::size_t j = 0; j < k; ++j) {
            // Both ends of a run are inclusive. Runs 10-20 and 15-30 share 15 to 20, and the
            // stretch ends where frame 21 starts. Runs 10-20 and 21-30 give 21 and 20, which is no
            // overlap.
            const std::uint32_t from = std::max(runs[j].first, runs[k].first);
            const std::uint32_t to = std::min(runs[j].second, runs[k].second);
            if (from <= to)
                std::cerr << "sondrel-cli: warning: '" << keeps[j] << "' and '" << keeps[k] << "' overlap from "
                          << format_time_ms(source->GetTimeAt(from)) << " to " << format_time_ms(source->GetTimeAt(to + 1))
                          << ": that stretch is kept twice\n";
        }
    if (!result->AppendRuns(*source, runs)) {
        std::cerr << "sondrel-cli: the ranges hold more than " << kMaxDocumentMarkers << " markers\n";
        return 1;
    }
    // Joins exist only once the runs are appended, so fitting comes after that and before the
    // save. Without the option the list of moved joins stays empty.
    JoinFitting fitting{fit_seams, {}};
    if (fit_seams)
        fitting.moved = result->FitJoins();
    return save_and_tell(*result, out, fitting);
}

}  // namespace

Command cut_command()
{
    return {"cut", "Keep ranges of a file, in the given order, and save them", [](Options& o) {
        // The parser writes through these after this function has returned, so they live on the
        // heap, and the run below shares them.
        auto path = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto keeps = std::make_shared<std::vector<std::string>>();
        auto fit_seams = std::make_shared<bool>(false);
        o.file(*path, "File to cut");
        o.required_text("-o,--output", *out, "File to write (may be FILE itself)");
        o.required_texts("--keep", *keeps,
                         "A range to keep: A-B (frame indexes, inclusive) or T1-T2 (times mm:ss.fff, "
                         "hh:mm:ss.fff or 10.5s: the frames that start in [T1, T2)); an end left out is the "
                         "file's (1:00:00-, --keep=-10:00); repeat for more");
        o.flag("--fit-seams", *fit_seams,
               "Move a join by up to one frame where the save would otherwise add a frame there (a short hole "
               "at 320 kbit/s)");
        o.footer("Frames are copied, never re-encoded; every join keeps its frames' main data.");
        return std::function<int()>([path, out, keeps, fit_seams] { return run_cut(*path, *out, *keeps, *fit_seams); });
    }};
}

}  // namespace sondrel::cli
