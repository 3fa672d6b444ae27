#include <algorithm>
#include <iostream>
#include <optional>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "stream/side_by_side.h"
#include "document/display_text.h"
#include "stream/file.h"

namespace sondrel::cli {

namespace {

int run_join(const std::vector<std::string>& paths, const std::string& out, bool allow_mixed, bool fit_seams)
{
    Session session;
    auto result = session.empty();
    std::string first_format;
    // The inputs are opened and scanned side by side, as many at a time as
    // the machine has cores, and taken in order: the first that fails is
    // the one named, as one input after another would find it.
    const std::size_t width = side_by_side_width();
    for (std::size_t from = 0; from < paths.size(); from += width) {
        const std::size_t to = std::min(paths.size(), from + width);
        std::vector<std::optional<Result<std::unique_ptr<CSondrelDoc>>>> batch(to - from);
        run_side_by_side(from, to, [&](std::size_t k) { batch[k - from].emplace(session.open(paths[k])); });
        for (std::size_t k = from; k < to; ++k) {
            const std::string& path = paths[k];
            auto& opened = *batch[k - from];
            if (!opened)
                return report_open_failure(path, opened.error());
            auto doc = opened.take();
            // Players play a stream of two rates or channel counts wrongly (or
            // half of it); stereo, joint stereo and dual channel mix freely.
            const std::string format =
                rate_and_channels_text(doc->GetFrameSampleRate(0), doc->GetFrameMode(0) == kChannelModeMono);
            if (k == 0) {
                first_format = format;
            } else if (format != first_format && !allow_mixed) {
                std::cerr << "sondrel-cli: '" << path << "' is " << format << "; '" << paths[0] << "' is "
                          << first_format << ": players cannot play such a join (--allow-mixed joins them anyway)\n";
                return 1;
            }
            // Thousands of parts may be joined under a small descriptor limit:
            // each input's file is open only while it is read.
            doc->frame(0).source->file()->open_only_while_read();
            if (!result->AppendRuns(*doc, {{0, doc->GetFrameCount() - 1}})) {
                std::cerr << "sondrel-cli: '" << path << "': "
                          << (doc->GetLayerCode() != result->GetLayerCode()
                                  ? std::string("Another MPEG layer: it cannot follow the files before it")
                                  : "more than " + std::to_string(kMaxDocumentMarkers) + " markers in all")
                          << "\n";
                return 1;
            }
        }
    }
    JoinFitting fitting{fit_seams, {}};
    if (fit_seams)
        fitting.moved = result->FitJoins();
    return save_and_tell(*result, out, fitting);
}

}  // namespace

Command join_command()
{
    return {"join", "Write files one after another", [](Options& o) {
        auto paths = std::make_shared<std::vector<std::string>>();
        auto out = std::make_shared<std::string>();
        auto allow_mixed = std::make_shared<bool>(false);
        auto fit_seams = std::make_shared<bool>(false);
        o.files(*paths, "Files to join, in order");
        o.required_text("-o,--output", *out, "File to write (may be one of the inputs)");
        o.flag("--allow-mixed", *allow_mixed,
               "Join files of other sampling rates or channel counts than the first (players may not play it)");
        o.flag("--fit-seams", *fit_seams,
               "Leave out a file's first or last frame where the save would otherwise add a frame at its join "
               "(a short hole at 320 kbit/s)");
        o.footer("Files of another MPEG layer than the first are refused, and so are files of another sampling "
                 "rate or channel count unless --allow-mixed is given.");
        return std::function<int()>(
            [paths, out, allow_mixed, fit_seams] { return run_join(*paths, *out, *allow_mixed, *fit_seams); });
    }};
}

}  // namespace sondrel::cli
