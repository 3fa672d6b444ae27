/*
 * Lists the pauses of a file as TSV. The options are turned into a rule first, the document is
 * opened next, and each pause that find_pauses returns under that rule becomes one row.
 */
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/pause_options.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"

namespace sondrel::cli {

namespace {

struct PausesOptions {
    std::string path;
    PauseOptions pauses;
};

}  // namespace

namespace {

int run_pauses(const PausesOptions& options)
{
    // Parsed before the file is opened, so a mistyped threshold is reported without waiting for
    // the file to load.
    const std::optional<PauseRule> rule = pause_rule_of(options.pauses);
    if (!rule)
        return kUsageError;
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    std::fputs("index\tstart\tend\tlength\n", stdout);
    std::size_t index = 0;
    for (const Pause& pause : find_pauses(*doc, *rule)) {
        const auto ms = [](std::uint64_t t) { return format_time_ms(static_cast<std::int64_t>(t)); };
        // The index starts at 1, and the length is the difference of the two ends: a pause from
        // 61500 ms to 64000 ms is 2500 ms long.
        std::printf("%zu\t%s\t%s\t%s\n", ++index, ms(pause.start_ms).c_str(), ms(pause.end_ms).c_str(),
                    ms(pause.end_ms - pause.start_ms).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Command pauses_command()
{
    return {"pauses", "Print the pauses of a file as TSV: index, start, end, length", [](Options& o) {
        // Shared with the closure, which runs after the builder has returned.
        auto options = std::make_shared<PausesOptions>();
        o.file(options->path, "File to open");
        declare_pause_options(o, options->pauses);
        return std::function<int()>([options] { return run_pauses(*options); });
    }};
}

}  // namespace sondrel::cli
