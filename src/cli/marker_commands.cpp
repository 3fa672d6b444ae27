#include <cstdio>
#include <filesystem>
#include <iostream>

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

}  // namespace

int run_markers(const std::string& path, const std::string& cue)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    if (!cue.empty()) {
        const Result<bool> written =
            write_text_file(cue, write_cue_sheet(std::filesystem::path(path).filename(), MarkerTracks(*doc)));
        if (!written) {
            std::cerr << "sondrel-cli: " << written.error() << "\n";
            return 1;
        }
    }
    std::fputs("index\tframe\ttime\tname\n", stdout);
    for (std::uint32_t k = 0; k < doc->GetMarkerCount(); ++k) {
        const MarkerRecord& m = doc->markers()[k];
        const auto frame = static_cast<std::uint32_t>(std::max(m.position, 0));
        std::printf("%u\t%u\t%s\t%s\n", k + 1, frame, format_time_ms(doc->GetTimeAt(frame)).c_str(), m.name);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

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
            const std::uint32_t frame = doc->FirstFrameStartingAt(track.start_ms);
            if (frame >= doc->GetFrameCount()) {
                std::cerr << "sondrel-cli: '" << options.cue << "': track \"" << track.title << "\" starts past the end\n";
                return kUsageError;
            }
            markers.emplace_back(frame, track.title);
        }
    } else if (options.at_pauses) {
        markers = PauseMarkers(*doc, PauseRule{});
    } else {
        const std::vector<std::string> times = comma_separated(options.at);
        const std::vector<std::string> names = comma_separated(options.names);
        if (names.size() > times.size()) {
            std::cerr << "sondrel-cli: more names than times\n";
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
            markers.emplace_back(frame, k < names.size() ? names[k] : "Chapter " + std::to_string(k + 1));
        }
    }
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
