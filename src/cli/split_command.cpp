/*
 * Splits one file into several and can write a cue sheet of the parts as well. split_command
 * declares the options and hands them to run_split, which scans the source, settles where the
 * parts start, names them, writes them and then reports each one. Unusable options and clashing
 * cue sheet paths are found before write_parts runs, so a usage error leaves no output behind.
 */
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/pause_options.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"
#include "document/show_splitter.h"
#include "formats/cue_sheet.h"

namespace sondrel::cli {

namespace {

// An empty string means the option was not given. Of at, every, at_markers and at_pauses exactly
// one is set by the time run_split gets them; split_command sees to that.
struct SplitOptions {
    std::string path;
    std::string pattern;  // the parts' paths: {n}, {n:02}, {N}, {name}
    std::string at;       // times, comma separated
    std::string every;    // a length
    bool at_markers = false;
    bool at_pauses = false;
    PauseOptions pauses;  // how they are found
    std::string cue;      // also a cue sheet of the parts, here
};

}  // namespace
namespace {


}  // namespace

// Returns 0 on success, kUsageError for options that cannot be used, and 1 when the file cannot be
// opened, has nothing to split or an output cannot be written.
int run_split(const SplitOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    auto doc = opened.take();
    const std::uint32_t count = doc->GetFrameCount();
    if (count == 0) {
        std::cerr << "sondrel-cli: '" << options.path << "' holds no Layer III frames\n";
        return 1;
    }
    // Keyed by start frame, so the times may come in any order, and two that fall on the same
    // frame make one start. The value is the part's name, left empty here.
    std::map<std::uint32_t, std::string> starts;
    if (!options.at.empty()) {
        for (const std::string& time : comma_separated(options.at)) {
            const auto ms = parse_time_ms(time, true);
            if (!ms) {
                std::cerr << "sondrel-cli: not a time: '" << time << "'\n";
                return kUsageError;
            }
            starts.emplace(doc->FirstFrameStartingAt(*ms), "");
        }
    } else if (!options.every.empty()) {
        const auto step = parse_time_ms(options.every, true);
        // A step of zero would keep the loop below from ever ending.
        if (!step || *step == 0) {
            std::cerr << "sondrel-cli: not a length: '" << options.every << "'\n";
            return kUsageError;
        }
        // Starts one step in, so the file's beginning is not entered as a split. A 25-minute file
        // with 10:00 is split at 600000 and 1200000 ms; 1800000 lies past the end.
        for (std::uint64_t t = *step; t < doc->GetTimeAt(count); t += *step)
            starts.emplace(doc->FirstFrameStartingAt(t), "");
    } else if (options.at_pauses) {
        const std::optional<PauseRule> rule = pause_rule_of(options.pauses);
        if (!rule)
            return kUsageError;
        for (const auto& [frame, name] : pause_markers(*doc, *rule))
            starts.emplace(frame, "");  // the parts are numbered, not named after the pauses
    }
    if (options.at_markers && doc->GetMarkerCount() == 0) {
        std::cerr << "sondrel-cli: '" << options.path << "' has no markers to split at\n";
        return 1;
    }
    // With --at-markers the map is still empty and is not used: the parts come straight from the
    // document's markers.
    std::vector<SplitPart> parts = options.at_markers ? parts_at_markers(*doc) : parts_starting_at(count, starts);
    // Must come before the cue sheet checks, which compare against the path of each part.
    if (const Result<bool> named = name_parts(parts, "", options.pattern, options.path); !named) {
        std::cerr << "sondrel-cli: " << named.error() << "\n";
        return kUsageError;
    }
    // The cue sheet is a second output: it replaces neither the source nor a part.
    if (!options.cue.empty()) {
        if (same_path(options.cue, options.path)) {
            std::cerr << "sondrel-cli: the cue sheet '" << options.cue << "' would replace '" << options.path
                      << "' itself\n";
            return kUsageError;
        }
        // The cue sheet is written after the parts, so without this check it would overwrite one
        // just finished.
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (same_path(options.cue, parts[k].path)) {
                std::cerr << "sondrel-cli: the cue sheet '" << options.cue << "' would replace part " << k + 1 << "\n";
                return kUsageError;
            }
    }
    // On a terminal the parts count up as they are written.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // One list of lines per part, filled by write_parts, each line telling of a frame that had to
    // be added to that part.
    std::vector<std::vector<std::string>> added;
    const Result<bool> written = write_parts(
        *doc, parts,
        [&](std::size_t k) {
            if (terminal)
                std::cerr << "\rsplitting: part " << k + 1 << " of " << parts.size() << std::flush;
        },
        &added);
    // Clears the counter before anything else is printed, so that an error message does not run on
    // from it.
    if (terminal)
        std::cerr << "\r" << std::string(40, ' ') << "\r" << std::flush;
    if (!written) {
        std::cerr << "sondrel-cli: " << written.error() << "\n";
        return 1;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const SplitPart& part = parts[k];
        // first and last are both inclusive: 100 to 199 with one added line is reported as 101
        // frames. The length is taken from the source's times, up to the start of the frame after
        // last; for the final part that index is count, whose time is the end of the file.
        std::cout << "wrote " << part.path << ": " << part.last - part.first + 1 + added.at(k).size() << " frames, "
                  << format_time_ms(doc->GetTimeAt(part.last + 1) - doc->GetTimeAt(part.first)) << "\n";
        for (const std::string& line : added.at(k))
            std::cout << line << "\n";
    }
    if (!options.cue.empty()) {
        // The sheet refers to the source file, with the parts as its tracks. If writing it fails
        // the exit code is 1, although the parts are already written and stay.
        const Result<bool> cue = write_text_file(
            options.cue, write_cue_sheet(cue_file_reference(options.path, options.cue), part_tracks(*doc, parts), source_disc(*doc)));
        if (!cue) {
            std::cerr << "sondrel-cli: " << cue.error() << "\n";
            return 1;
        }
        std::cout << "wrote " << options.cue << ": " << parts.size() << " tracks\n";
    }
    return 0;
}

Command split_command()
{
    return {"split", "Write a file's parts, each a file of its own", [](Options& o) {
        // Shared, because the options are filled in and read after this function has returned; the
        // action's copy of the pointer keeps them alive until then.
        auto options = std::make_shared<SplitOptions>();
        o.file(options->path, "File to split");
        o.required_text("-o,--output", options->pattern,
                        "The parts' paths: {n} or {n:02} their number, {N} how many, {name} their name "
                        "(e.g. '{n:02} - {name}.mp3')");
        auto* at = o.text("--at", options->at, "Split at these times, comma separated");
        auto* every = o.text("--every", options->every, "Split every so long (10:00, 600s)");
        auto* markers = o.flag("--at-markers", options->at_markers, "Split at the file's markers (chapters)");
        auto* pauses = o.flag("--at-pauses", options->at_pauses, "Split at the middle of every pause");
        // Takes the handle of --at-pauses, so it has to follow that flag's declaration.
        declare_pause_options(o, options->pauses, pauses);
        // The six pairs cover every combination of the four ways to split. A fifth way would need
        // a line against each of the others.
        o.excludes(at, every);
        o.excludes(at, markers);
        o.excludes(at, pauses);
        o.excludes(every, markers);
        o.excludes(every, pauses);
        o.excludes(markers, pauses);
        o.text("--cue", options->cue, "Also write a cue sheet of the parts for FILE");
        o.footer("Every part keeps its frames' main data; joined in order, the parts give FILE's frames.");
        return std::function<int()>([options] {
            // The exclusions rule out two ways at once but not none at all, which is caught here,
            // before the file is opened. An empty text for --at or --every counts as not given.
            if (options->at.empty() && options->every.empty() && !options->at_markers && !options->at_pauses) {
                std::cerr << "sondrel-cli: split needs --at, --every, --at-markers or --at-pauses\n";
                return kUsageError;
            }
            return run_split(*options);
        });
    }};
}

}  // namespace sondrel::cli
