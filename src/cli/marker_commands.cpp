/*
 * Reads chapter markers out of a sound file and writes new ones into a copy. The listing prints
 * them as TSV and can first save them as a cue sheet. The writing side gathers (frame, name) pairs
 * from one source, a cue sheet, the pauses found or a list of times, then hands them to the
 * document and saves it. Both open the document through a Session and return an exit code: 0 for
 * success, kUsageError for arguments that cannot be used, 1 for work that failed.
 */
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/range_spec.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"
#include "document/show_splitter.h"
#include "formats/cue_sheet.h"

namespace sondrel::cli {
namespace {

constexpr int kUsageError = 2;

// A name as one TSV field: a tab, a line end, a backslash or another control
// character would break the row, so they are written as escapes.
std::string tsv_field(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, pass for a
            // control character and be escaped. As an unsigned value it is 195 and is copied
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                // The longest escape, such as \x1B, takes four characters and the terminator.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

}  // namespace

int run_markers(const std::string& path, const std::string& cue)
{
    // Declared ahead of the document taken from it, so it is destroyed after it.
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    // Checked before anything is written, since the cue sheet would otherwise overwrite the sound
    // file just opened.
    if (!cue.empty() && same_path(cue, path)) {
        std::cerr << "sondrel-cli: the cue sheet '" << cue << "' would replace '" << path << "' itself\n";
        return kUsageError;
    }
    if (!cue.empty() && doc->GetMarkerCount() == 0) {
        std::cerr << "sondrel-cli: '" << path << "' has no markers: no cue sheet written\n";
        return 1;
    }
    // The cue sheet comes before the table, so a failed write leaves standard output empty.
    if (!cue.empty()) {
        const Result<bool> written =
            write_text_file(cue, write_cue_sheet(cue_file_reference(path, cue), marker_tracks(*doc), source_disc(*doc)));
        if (!written) {
            std::cerr << "sondrel-cli: " << written.error() << "\n";
            return 1;
        }
    }
    std::fputs("index\tframe\ttime\tname\n", stdout);
    for (std::uint32_t k = 0; k < doc->GetMarkerCount(); ++k) {
        const MarkerRecord& m = doc->markers()[k];
        // Positions are signed. A negative one is listed as frame 0 instead of wrapping to a huge
        // unsigned number.
        const auto frame = static_cast<std::uint32_t>(std::max(m.position, 0));
        std::printf("%u\t%u\t%s\t%s\n", k + 1, frame, format_time_ms(doc->GetTimeAt(frame)).c_str(),
                    tsv_field(m.name).c_str());
    }
    // Output is buffered, so a full disk or a closed pipe may show up only at the flush; it then
    // becomes exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_chapters(const ChaptersOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    const auto doc = opened.take();
    // Start frame and name of each chapter. Nothing reaches the document until the whole list is
    // built, so a bad entry ends the command with no output file.
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    // The sources are tried in this order and the first one given wins: a cue sheet, then pauses,
    // then the listed times.
    if (!options.cue.empty()) {
        Result<std::vector<CueTrack>> tracks = read_cue_sheet_file(options.cue);
        if (!tracks) {
            std::cerr << "sondrel-cli: '" << options.cue << "': " << tracks.error() << "\n";
            return kUsageError;
        }
        for (const CueTrack& track : tracks.take()) {
            const std::uint32_t frame = doc->FirstFrameStartingAt(track.start_ms);
            // A start time with no frame at or after it comes back as an index not below the frame
            // count, so this is the test for a track past the end.
            if (frame >= doc->GetFrameCount()) {
                std::cerr << "sondrel-cli: '" << options.cue << "': track \"" << track.title << "\" starts past the end\n";
                return kUsageError;
            }
            markers.emplace_back(frame, track.title);
        }
    } else if (options.at_pauses) {
        markers = pause_markers(*doc, PauseRule{});
    } else {
        const std::vector<std::string> times = comma_separated(options.at);
        std::vector<std::string> names = comma_separated(options.names);
        // Names from the file are added behind those given directly, and the count below is
        // checked against both together.
        if (!options.names_file.empty()) {
            Result<std::string> text = read_text_file(options.names_file);
            if (!text) {
                std::cerr << "sondrel-cli: cannot read '" << options.names_file << "': " << text.error() << "\n";
                return kUsageError;
            }
            std::istringstream lines(text.take());
            for (std::string line; std::getline(lines, line);) {
                // getline removes the line feed but leaves the carriage return of a CRLF file,
                // which would end up in the chapter name. An empty line stays in the list as an
                // empty name.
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
                std::cerr << "sondrel-cli: " << times[k] << " is past the end of '" << options.path << "' ("
                          << format_time_ms(doc->GetTimeAt(doc->GetFrameCount())) << ")\n";
                return kUsageError;
            }
            // Without names the chapters are numbered from 1: three times give Chapter 1, Chapter
            // 2 and Chapter 3.
            markers.emplace_back(frame, k < names.size() ? names[k] : "Chapter " + std::to_string(k + 1));
        }
    }
    // Refused when the list is longer than kMaxDocumentMarkers; this comes before the save, so
    // nothing is written then.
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

}  // namespace sondrel::cli
