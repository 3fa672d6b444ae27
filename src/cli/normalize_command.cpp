/*
 * Moves a file, or a range of it, towards a loudness target and saves the result under another
 * option's path. The steps depend on each other: the range is resolved to frames, those frames are
 * measured, a plan is made from the measurement, and the gain is changed over the same frames
 * before saving.
 */
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/loudness_scan.h"

namespace sondrel::cli {

namespace {

struct NormalizeOptions {
    std::string path;
    std::string out;
    std::string range;  // empty: the whole file
    double lufs = -16;
    double peak = -1;   // dBTP the true peak stays at or below
};

}  // namespace

namespace {

int run_normalize(const NormalizeOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    // frames_of fills in both ends, and measuring and changing share them, so the gain is planned
    // from exactly the frames it is applied to.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!frames_of(*doc, options.range, first, last))
        return kUsageError;
    auto measured = measure(*doc, first, last);
    if (!measured || !measured.value()) {
        std::cerr << "sondrel-cli: '" << options.path << "': " << measured.error() << "\n";
        return 1;
    }
    // The plan gets both the target and the peak limit, so the limit can keep the gain short of
    // the target. No plan means there is no loudness to start from.
    const auto plan = plan_normalize(*measured.value(), options.lufs, options.peak);
    if (!plan) {
        std::cerr << "sondrel-cli: '" << options.path << "' is silent: there is no loudness to move\n";
        return 1;
    }
    // This changes the opened document; the output file is written by the save that follows.
    doc->ChangeGain(first, last, plan->steps);
    if (const int saved = save_or_say_why(*doc, options.out); saved != 0)
        return saved;
    std::cout << "wrote " << options.out << ": " << describe_normalize(*plan) << "\n";
    // Missing the target because of the peak limit still counts as success: the file is written,
    // the reason printed and 0 returned.
    if (plan->held_by_peak)
        std::cout << "not at the target: " << describe_held_back(*plan) << "\n";
    return 0;
}

}  // namespace

// Integrated loudness gates away everything below -70 LUFS; nothing digital
// is louder than 0.
constexpr double kQuietestLufs = -70;
// The peak limit may be set above 0 dBTP, which lets the true peak pass full scale.
constexpr double kHighestPeakLimitDbtp = 20;

Command normalize_command()
{
    return {"normalize", "Bring a file to a loudness target by whole gain steps", [](Options& o) {
        auto options = std::make_shared<NormalizeOptions>();
        o.file(options->path, "File to read");
        o.required_text("-o,--output", options->out, "File to write");
        o.number("--lufs", options->lufs, kQuietestLufs, 0, "LUFS", "Target: -16 for podcasts, -23 for broadcast");
        o.number("--peak", options->peak, kQuietestLufs, kHighestPeakLimitDbtp, "dBTP",
                 "The true peak stays at or below this dBTP");
        o.text("--range", options->range, "Measure and change only this RANGE");
        return std::function<int()>([options] { return run_normalize(*options); });
    }};
}

}  // namespace sondrel::cli
