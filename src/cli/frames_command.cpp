/*
 * Opens one file and prints a row per frame, tab-separated, under a header line whose column order
 * the printf arguments must follow.
 */
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "stream/frame_source.h"

namespace sondrel::cli {

namespace {

int run_frames(const std::string& path)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    // stdio: an hour-long file has well over a hundred thousand rows.
    std::fputs("index\tposition_bits\tlevel\tsample_rate\tchannel_mode\tbitrate\tduration_ms\tend_ms\n", stdout);
    for (std::uint32_t i = 0; i < doc->GetFrameCount(); ++i) {
        // The row number counts frames of the document, while ref.index is the frame's place in
        // its own source, which holds the entry.
        const FrameRef& ref = doc->frame(i);
        const FrameEntry& e = ref.source->entry(ref.index);
        std::printf("%u\t%llu\t%u\t%u\t%u\t%u\t%u\t%u\n", i, static_cast<unsigned long long>(e.position_bits),
                    e.level, e.sample_rate, e.channel_mode, e.bitrate, e.duration_ms, e.end_ms);
    }
    // A flush that fails, as on a full disk, makes the exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Command frames_command()
{
    return {"frames", "Print the frame table of a file as TSV", [](Options& o) {
        // Options are declared before parsing, so the shared string gives the parser a place to
        // write to later and lives on in the closure.
        auto path = std::make_shared<std::string>();
        o.file(*path, "File to open");
        return std::function<int()>([path] { return run_frames(*path); });
    }};
}

}  // namespace sondrel::cli
