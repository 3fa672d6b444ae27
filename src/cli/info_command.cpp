#include <algorithm>
#include <iostream>

#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "stream/frame_source.h"

namespace sondrel::cli {

namespace {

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
    if (!doc.StoredTableProblem().empty())
        return "ignored (" + doc.StoredTableProblem() + ")";
    return doc.UsedStoredTable() ? "yes" : "no";
}

}  // namespace

int run_info(const std::string& path)
{
    Session session;
    auto opened = session.open(path);
    if (!opened)
        return report_open_failure(path, opened.error());
    const auto doc = opened.take();
    const std::uint32_t frames = doc->GetFrameCount();
    const std::uint32_t duration = doc->GetTimeAt(frames);

    std::uint16_t bitrate_min = 0;
    std::uint16_t bitrate_max = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint16_t bitrate = doc->GetFrameBitrate(i);
        bitrate_min = i == 0 ? bitrate : std::min(bitrate_min, bitrate);
        bitrate_max = std::max(bitrate_max, bitrate);
    }

    std::cout << "file: " << path << "\n"
              << "container: " << container_name(doc->GetContainer()) << "\n"
              << "stored_table: " << stored_table_text(*doc) << "\n"
              << "layer: " << layer_text(frames > 0 ? doc->GetLayerCode() : -1) << "\n"
              << "version: " << version_text(frames > 0 ? doc->GetVersionCode() : -1) << "\n"
              << "frames: " << frames << "\n"
              << "duration: " << format_time_ms(duration) << "\n"
              << "duration_ms: " << duration << "\n"
              << "sample_rate: " << (frames > 0 ? std::to_string(doc->GetFrameSampleRate(0)) : "") << "\n"
              << "channel_mode: " << (frames > 0 ? channel_mode_text(doc->GetFrameMode(0)) : "") << "\n"
              << "bitrate_min: " << bitrate_min << "\n"
              << "bitrate_max: " << bitrate_max << "\n"
              << "markers: " << doc->GetMarkerCount() << "\n";

    if (frames > 0) {
        const EncoderInfo& encoder = doc->frame(0).source->encoder_info();
        std::cout << "encoder_header: " << encoder_info_kind_name(encoder.kind) << "\n";
        if (encoder.has_delay_padding)
            std::cout << "encoder_delay: " << encoder.encoder_delay << "\n"
                      << "encoder_padding: " << encoder.end_padding << "\n";
    }
    return 0;
}

}  // namespace sondrel::cli
