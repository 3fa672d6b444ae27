#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"

namespace sondrel::cli {

namespace {

struct PausesOptions {
    std::string path;
    int below = -1;           // the quiet level; -1: below the file's typical level
    std::string min = "2s";   // the shortest pause
};

}  // namespace

namespace {

int run_pauses(const PausesOptions& options)
{
    PauseRule rule;
    if (options.below >= 0)
        rule.below = static_cast<std::uint16_t>(options.below);
    const auto min_ms = parse_time_ms(options.min, true);
    if (!min_ms) {
        std::cerr << "sondrel-cli: not a length: '" << options.min << "' (2s, 2.5, 0:02)\n";
        return 2;
    }
    rule.min_ms = *min_ms;
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    std::fputs("index\tstart\tend\tlength\n", stdout);
    std::size_t index = 0;
    for (const Pause& pause : find_pauses(*doc, rule)) {
        const auto ms = [](std::uint64_t t) { return format_time_ms(static_cast<std::int64_t>(t)); };
        std::printf("%zu\t%s\t%s\t%s\n", ++index, ms(pause.start_ms).c_str(), ms(pause.end_ms).c_str(),
                    ms(pause.end_ms - pause.start_ms).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Command pauses_command()
{
    return {"pauses", "Print the pauses of a file as TSV: index, start, end, length", [](Options& o) {
        auto options = std::make_shared<PausesOptions>();
        o.file(options->path, "File to open");
        o.whole("--below", options->below, 1, 256,
                "Frames below this level (0..255, a step is 1.5 dB) are quiet; by default those 15 steps "
                "below the file's typical level, and digital silence always");
        o.text_with_default("--min", options->min, "The shortest pause (2s, 2.5, 0:02)");
        return std::function<int()>([options] { return run_pauses(*options); });
    }};
}

}  // namespace sondrel::cli
