/*
 * Writes a copy of a file with chapters taken from one of three sources: a cue sheet, the pauses
 * found in the sound, or times typed on the command line. Each source is turned into the same list
 * of frame index and name, which is set on the opened document and saved in one step at the end. A
 * chapter that cannot be placed ends the run before anything is written. Bad arguments give exit
 * code 2, a failed save gives 1.
 */
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/pause_options.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"
#include "formats/cue_sheet.h"

namespace sondrel::cli {

namespace {

// Filled by the parser and read by run_chapters. Of at, at_pauses and cue exactly one is in use by
// the time the run starts; names and names_file belong to at alone.
struct ChaptersOptions {
    std::string path;
    std::string out;
    std::string at;     // times, comma separated
    std::string names;       // names for them, comma separated: one for each time, or none ("Chapter N")
    std::string names_file;  // or the names one a line
    bool at_pauses = false;
    PauseOptions pauses;  // how they are found
    std::string cue;    // a cue sheet whose tracks become the chapters
};

}  // namespace

namespace {

int run_chapters(const ChaptersOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    if (!options.cue.empty()) {
        Result<std::vector<CueTrack>> tracks = read_cue_sheet_file(options.cue);
        if (!tracks) {
            std::cerr << "sondrel-cli: '" << options.cue << "': " << tracks.error() << "\n";
            return kUsageError;
        }
        for (const CueTrack& track : tracks.take()) {
            // Frame indexes end at the count minus one, so a result equal to the count means that
            // no frame is left to carry the chapter.
            const std::uint32_t frame = doc->FirstFrameStartingAt(track.start_ms);
            if (frame >= doc->GetFrameCount()) {
                std::cerr << "sondrel-cli: '" << options.cue << "': track \"" << track.title << "\" starts past the end\n";
                return kUsageError;
            }
            markers.emplace_back(frame, track.title);
        }
    } else if (options.at_pauses) {
        // Without a rule the run ends here with the usage code and adds no message of its own.
        const std::optional<PauseRule> rule = pause_rule_of(options.pauses);
        if (!rule)
            return kUsageError;
        markers = pause_markers(*doc, *rule);
    } else {
        const std::vector<std::string> times = comma_separated(options.at);
        std::vector<std::string> names = comma_separated(options.names);
        if (!options.names_file.empty()) {
            Result<std::string> text = read_text_file(options.names_file);
            if (!text) {
                std::cerr << "sondrel-cli: cannot read '" << options.names_file << "': " << text.error() << "\n";
                return kUsageError;
            }
            std::istringstream lines(text.take());
            // A blank line counts as an empty name, so it takes part in the count check below. A
            // newline at the very end adds no name: "Intro\r\nEnd\r\n" gives the two names Intro
            // and End.
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                names.push_back(line);
            }
        }
        // A name each, or none at all: names that run out would misname the rest.
        if (!names.empty() && names.size() != times.size()) {
            std::cerr << "sondrel-cli: " << times.size() << " times but " << names.size() << " names\n";
            return kUsageError;
        }
        for (std::size_t k = 0; k < times.size(); ++k) {
            const auto ms = parse_time_ms(times[k], true);
            if (!ms) {
                std::cerr << "sondrel-cli: not a time: '" << times[k] << "'\n";
                return kUsageError;
            }
            const std::uint32_t frame = doc->FirstFrameStartingAt(*ms);
            if (frame >= doc->GetFrameCount()) {
                // The index one past the last frame stands for the end of the sound, so the
                // message shows the latest time the file reaches.
                std::cerr << "sondrel-cli: " << times[k] << " is past the end of '" << options.path << "' ("
                          << format_time_ms(doc->GetTimeAt(doc->GetFrameCount())) << ")\n";
                return kUsageError;
            }
            // After the count check names is either empty or as long as times, so the test only
            // asks whether names were given. Default names follow the typed order and count from
            // 1: the time at k = 0 becomes "Chapter 1".
            markers.emplace_back(frame, k < names.size() ? names[k] : "Chapter " + std::to_string(k + 1));
        }
    }
    // The limit is checked for the whole list at once, whichever source it came from, and before
    // the output is touched.
    if (!doc->SetMarkers(markers)) {
        std::cerr << "sondrel-cli: a file holds at most " << kMaxDocumentMarkers << " chapters\n";
        return kUsageError;
    }
    if (!doc->OnSaveDocument(options.out)) {
        std::cerr << "sondrel-cli: " << doc->SaveError() << "\n";
        return 1;
    }
    std::cout << "wrote " << options.out << ": " << markers.size() << " chapters\n";
    return 0;
}

}  // namespace

Command chapters_command()
{
    return {"chapters", "Write a copy of a file with chapters (ID3v2 CHAP and CTOC)", [](Options& o) {
        // Shared because the parser fills these fields after this function has returned. The run
        // returned below holds its own pointer, which keeps them alive until it has finished.
        auto options = std::make_shared<ChaptersOptions>();
        o.file(options->path, "File to read");
        o.required_text("-o,--output", options->out, "File to write");
        auto* at = o.text("--at", options->at, "Chapter start times, comma separated (0:00,12:30.5,...)");
        auto* names = o.text("--names", options->names,
                             "Their names, comma separated (\\, for a comma in a name), one for each time");
        o.needs(names, at);
        auto* names_file = o.text("--names-file", options->names_file, "Their names in a text file, one a line");
        o.needs(names_file, at);
        o.excludes(names_file, names);
        auto* at_pauses = o.flag("--at-pauses", options->at_pauses, "A chapter at the middle of every pause");
        declare_pause_options(o, options->pauses, at_pauses);
        o.excludes(at, at_pauses);
        auto* cue = o.text("--cue", options->cue, "A cue sheet: its tracks become the chapters");
        // With the exclusion of --at and --at-pauses above, these two leave at most one source of
        // chapters.
        o.excludes(cue, at);
        o.excludes(cue, at_pauses);
        o.footer("The frames are copied as they are; only the ID3v2 tag changes.");
        return std::function<int()>([options] {
            // needs and excludes relate two options at a time and cannot ask for one out of three,
            // so the missing source is caught here, before the file is opened.
            if (options->at.empty() && !options->at_pauses && options->cue.empty()) {
                std::cerr << "sondrel-cli: chapters needs --at, --cue or --at-pauses\n";
                return kUsageError;
            }
            return run_chapters(*options);
        });
    }};
}

}  // namespace sondrel::cli
