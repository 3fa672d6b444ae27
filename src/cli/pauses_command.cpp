#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"

namespace sondrel::cli {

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

}  // namespace sondrel::cli
