/*
 * Measures the loudness of one file, or of a range of its frames, and prints three lines of a name
 * and a value with two decimals.
 */
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/loudness_scan.h"

namespace sondrel::cli {

namespace {

int run_loudness(const std::string& path, const std::string& range)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // Has to come before measure, which takes the frame indexes filled in here.
    if (!frames_of(*doc, range, first, last))
        return kUsageError;
    auto measured = measure(*doc, first, last);
    if (!measured || !measured.value()) {
        std::cerr << "sondrel-cli: '" << path << "': " << measured.error() << "\n";
        return 1;
    }
    const Loudness& l = *measured.value();
    std::printf("integrated_lufs: %.2f\nrange_lu: %.2f\ntrue_peak_dbtp: %.2f\n", l.integrated_lufs, l.range_lu,
                l.true_peak_dbtp);
    // The printed text may still sit in the buffer, so the flush is what shows whether it could be
    // written.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Command loudness_command()
{
    return {"loudness", "Measure EBU R128 loudness: integrated_lufs, range_lu, true_peak_dbtp", [](Options& o) {
        // The strings are shared because they outlive this function: the parser writes to them
        // later and the closure reads them when it runs.
        auto path = std::make_shared<std::string>();
        auto range = std::make_shared<std::string>();
        o.file(*path, "File to measure");
        o.text("--range", *range, "Measure only this RANGE (as for cut)");
        return std::function<int()>([path, range] { return run_loudness(*path, *range); });
    }};
}

}  // namespace sondrel::cli
