/*
 * Declares the gain command and carries it out on one opened document: an even change in whole
 * steps, then a fade in, then a fade out, then a single save. Parsing fills a shared GainOptions,
 * and the returned closure checks that some edit was asked for before run_gain opens the file.
 * Each edit resolves its own range and works on what the earlier ones left. A return before the
 * save leaves the output unwritten.
 */
#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "stream/gain_step.h"

namespace sondrel::cli {

namespace {

struct GainOptions {
    std::string path;
    std::string out;
    // Unset means that --db was not given, which differs from 0: a 0 still goes through the change
    // and prints its line.
    std::optional<double> db;  // the change, rounded to whole steps
    std::string range;         // where it applies; empty: everywhere
    std::string fade_in;       // RANGEs of the fades
    std::string fade_out;
    double floor_db = -30;     // where a fade starts or ends
};

}  // namespace

namespace {

int run_gain(const GainOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    const int floor_steps = gain_steps_of_db(options.floor_db);
    // The floor must round to at least one step down. With steps of about 1.5 dB, -30 comes to -20
    // steps, while -0.5 rounds to 0 and is refused.
    if (floor_steps >= 0) {
        std::cerr << "sondrel-cli: a fade's floor must be " << format_gain_db(-kGainStepDb / 2)
                  << " or lower (half a step of global_gain below 0 dB)\n";
        return kUsageError;
    }
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (options.db) {
        if (!frames_of(*doc, options.range, first, last))
            return kUsageError;
        const int steps = gain_steps_of_db(*options.db);
        // Has to be asked before ChangeGain, since it judges the gains as they stand. It only
        // warns; the change goes ahead.
        if (const std::uint32_t clipped = doc->FramesClippedBy(first, last, steps); clipped > 0)
            std::cerr << "sondrel-cli: warning: " << clipped << " frames reach the largest global_gain ("
                      << kLargestGlobalGain << ") and get less than the whole raise\n";
        doc->ChangeGain(first, last, steps);
        std::cout << "gain: " << steps << (std::abs(steps) == 1 ? " step (" : " steps (")
                  << format_gain_db(db_of_gain_steps(steps)) << ") on " << last - first + 1
                  << (last == first ? " frame\n" : " frames\n");
    }
    // The range strings are pointed to, not copied, and an empty one means that the fade was not
    // asked for.
    const std::pair<const std::string*, CSondrelDoc::Fade> fades[] = {{&options.fade_in, CSondrelDoc::Fade::in},
                                                                      {&options.fade_out, CSondrelDoc::Fade::out}};
    for (const auto& [range, fade] : fades) {
        if (range->empty())
            continue;
        if (!frames_of(*doc, *range, first, last))
            return kUsageError;
        if (!doc->ApplyFade(first, last, fade, floor_steps)) {
            std::cerr << "sondrel-cli: a fade needs at least two frames: " << *range << "\n";
            return kUsageError;
        }
        std::cout << (fade == CSondrelDoc::Fade::in ? "fade in" : "fade out") << ": " << last - first + 1
                  << " frames, " << (fade == CSondrelDoc::Fade::in ? "from " : "to ")
                  << format_gain_db(db_of_gain_steps(floor_steps)) << "\n";
    }
    const int saved = save_or_say_why(*doc, options.out);
    if (saved == 0)
        std::cout << "wrote " << options.out << "\n";
    return saved;
}

}  // namespace

Command gain_command()
{
    return {"gain", "Make frames louder or softer, or fade them, without re-encoding", [](Options& o) {
        auto options = std::make_shared<GainOptions>();
        o.file(options->path, "File to read");
        o.required_text("-o,--output", options->out, "File to write");
        auto* db = o.number("--db", options->db, -kLargestGainChangeDb, kLargestGainChangeDb, "dB",
                            "The change in dB, rounded to steps of 1.5 dB");
        // Giving --range without --db is a parse error, because the fades carry ranges of their
        // own.
        o.needs(o.text("--range", options->range, "Where --db applies (RANGE as for cut); default: everywhere"), db);
        o.text("--fade-in", options->fade_in, "Fade in over this RANGE");
        o.text("--fade-out", options->fade_out, "Fade out over this RANGE");
        // The parser lets 0 through; run_gain then refuses it, as it makes no step down.
        o.number("--floor", options->floor_db, -kLargestGainChangeDb, 0, "dB", "Where a fade starts or ends, in dB");
        o.footer("Only global_gain changes: 2^(1/4), 1.5 dB, a step. Tags are kept.");
        return std::function<int()>([options] {
            // A lone --floor gets past the parser, so this check is what turns it away.
            if (!options->db && options->fade_in.empty() && options->fade_out.empty()) {
                std::cerr << "sondrel-cli: gain needs --db, --fade-in or --fade-out\n";
                return kUsageError;
            }
            return run_gain(*options);
        });
    }};
}

}  // namespace sondrel::cli
