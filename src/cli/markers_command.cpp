/*
 * Provides the command that lists a file's markers as TSV and, when asked, also writes them as a
 * cue sheet. The Command's builder declares the arguments and returns a closure, which calls
 * run_markers once the values are filled in. run_markers opens the document, writes the cue sheet
 * if one is named, then prints a row per marker with its name passed through tsv_field.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/show_splitter.h"
#include "formats/cue_sheet.h"

namespace sondrel::cli {

namespace {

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
        // The backslash is doubled so that a reader can tell a name holding a backslash and a t
        // from one holding a real tab.
        case '\\': out += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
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

namespace {

int run_markers(const std::string& path, const std::string& cue)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    if (!cue.empty() && same_path(cue, path)) {
        std::cerr << "sondrel-cli: the cue sheet '" << cue << "' would replace '" << path << "' itself\n";
        return kUsageError;
    }
    // With no markers the command stops before the write, so an existing cue sheet of that name is
    // left as it was. Without a cue path the same file just prints the header row.
    if (!cue.empty() && doc->GetMarkerCount() == 0) {
        std::cerr << "sondrel-cli: '" << path << "' has no markers: no cue sheet written\n";
        return 1;
    }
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
        const auto frame = static_cast<std::uint32_t>(std::max(m.position, 0));
        // The index is counted from 1 while the frame is counted from 0, so a marker at the very
        // start is listed as index 1, frame 0.
        std::printf("%u\t%u\t%s\t%s\n", k + 1, frame, format_time_ms(doc->GetTimeAt(frame)).c_str(),
                    tsv_field(m.name).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

}  // namespace

Command markers_command()
{
    return {"markers", "Print a file's markers (its chapters, or L3-RIFF markers) as TSV", [](Options& o) {
        // Held by shared pointers because the closure reads the strings after this builder has
        // returned; locals would be gone by then.
        auto path = std::make_shared<std::string>();
        auto cue = std::make_shared<std::string>();
        o.file(*path, "File to open");
        o.text("--cue", *cue, "Also write them as a cue sheet (one TRACK per marker) to this file");
        return std::function<int()>([path, cue] { return run_markers(*path, *cue); });
    }};
}

}  // namespace sondrel::cli
