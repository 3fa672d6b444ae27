/*
 * Prints the properties of one file, each line a name, a colon and a value. A single pass over the
 * frames gathers the lowest and highest bitrate and the distinct sample rates and channel modes;
 * the other values are asked of the document directly. A document without frames still gets the
 * main block, with -1 passed for the layer and version codes, but no encoder lines.
 */
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "stream/frame_source.h"

namespace sondrel::cli {

namespace {

// Container::mpeg breaks out to the final return, which also gives a result for a value outside
// the enumerators. Without a default label, compilers can warn when an enumerator is added and not
// handled here.
const char* container_name(Container container)
{
    switch (container) {
    case Container::riff_wave: return "riff-wave";
    case Container::riff_mpeg: return "riff-mpeg";
    case Container::mpeg: break;
    }
    return "mpeg";
}

std::string stored_table_text(const CSondrelDoc& doc)
{
    // A stated problem is looked at before the used flag, so a rejected table reads as ignored
    // with its reason and not as a plain no.
    if (!doc.StoredTableProblem().empty())
        return "ignored (" + doc.StoredTableProblem() + ")";
    return doc.UsedStoredTable() ? "yes" : "no";
}

}  // namespace

namespace {

int run_info(const std::string& path)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    const std::uint32_t frames = doc->GetFrameCount();
    const std::uint32_t frames_duration = doc->GetTimeAt(frames);

    std::uint16_t bitrate_min = 0;
    std::uint16_t bitrate_max = 0;
    // A joined file may hold several rates and modes: each, as first met.
    std::vector<std::uint32_t> rates;
    std::vector<std::int32_t> modes;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint16_t bitrate = doc->GetFrameBitrate(i);
        // The first frame seeds the minimum, because the initial 0 would otherwise win every
        // comparison. The maximum can start from 0.
        bitrate_min = i == 0 ? bitrate : std::min(bitrate_min, bitrate);
        bitrate_max = std::max(bitrate_max, bitrate);
        // Comparing with the newest entry first spares the search while the rate stays the same;
        // the search then catches a rate that comes back. Frames at 44100, 48000 and 44100 again
        // list as "44100, 48000". The modes below work alike.
        if (const std::uint32_t rate = doc->GetFrameSampleRate(i); rates.empty() || rates.back() != rate)
            if (std::find(rates.begin(), rates.end(), rate) == rates.end())
                rates.push_back(rate);
        if (const std::int32_t mode = doc->GetFrameMode(i); modes.empty() || modes.back() != mode)
            if (std::find(modes.begin(), modes.end(), mode) == modes.end())
                modes.push_back(mode);
    }
    // What a player plays: the frames' samples less the encoder's delay and
    // end padding its header states (as gapless players and ffprobe count).
    const std::uint64_t duration = doc->GetPlayingLength();
    std::string rate_text;
    for (const std::uint32_t rate : rates)
        rate_text += (rate_text.empty() ? "" : ", ") + std::to_string(rate);
    std::string mode_text;
    for (const std::int32_t mode : modes)
        mode_text += (mode_text.empty() ? "" : ", ") + channel_mode_text(mode);

    std::cout << "file: " << path << "\n"
              << "container: " << container_name(doc->GetContainer()) << "\n"
              << "stored_table: " << stored_table_text(*doc) << "\n"
              << "layer: " << layer_text(frames > 0 ? doc->GetLayerCode() : -1) << "\n"
              << "version: " << version_text(frames > 0 ? doc->GetVersionCode() : -1) << "\n"
              << "frames: " << frames << "\n"
              << "duration: " << format_time_ms(static_cast<std::int64_t>(duration)) << "\n"
              << "duration_ms: " << duration << "\n"
              << "frames_duration: " << format_time_ms(frames_duration) << "\n"
              << "frames_duration_ms: " << frames_duration << "\n"
              << "sample_rate: " << rate_text << "\n"
              << "channel_mode: " << mode_text << "\n"
              << "bitrate_min: " << bitrate_min << "\n"
              << "bitrate_max: " << bitrate_max << "\n"
              << "markers: " << doc->GetMarkerCount() << "\n";

    // Frame 0 exists only when there are frames. The encoder's figures come from that frame's
    // source, so in a document of several sources they speak for the first one.
    if (frames > 0) {
        const EncoderInfo& encoder = doc->frame(0).source->encoder_info();
        std::cout << "encoder_header: " << encoder_info_kind_name(encoder.kind) << "\n";
        if (encoder.has_delay_padding)
            std::cout << "encoder_delay: " << encoder.encoder_delay << "\n"
                      << "encoder_padding: " << encoder.end_padding << "\n";
    }
    return 0;
}

}  // namespace

Command info_command()
{
    return {"info", "Print the properties of an MPEG audio or L3-RIFF file", [](Options& o) {
        auto path = std::make_shared<std::string>();
        o.file(*path, "File to open");
        return std::function<int()>([path] { return run_info(*path); });
    }};
}

}  // namespace sondrel::cli
