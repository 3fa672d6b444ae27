#include <algorithm>
#include <iostream>

#include "cli/commands.h"
#include "cli/source_loader.h"
#include "stream/display_text.h"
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

}  // namespace

int run_info(const std::string& path)
{
    LoadedSource loaded;
    if (!loaded.load(path))
        return report_open_failure(path, loaded.error());
    const FrameSource& source = loaded.source();
    const std::uint32_t frames = source.frame_count();
    // Layer and version are known once a frame was entered or a stored
    // table named them.
    const bool known = frames > 0 || loaded.uses_stored_table();
    const std::uint32_t duration = frames > 0 ? source.span_ms(0, frames - 1) : 0;

    std::uint16_t bitrate_min = 0;
    std::uint16_t bitrate_max = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint16_t bitrate = source.bitrate(i);
        bitrate_min = i == 0 ? bitrate : std::min(bitrate_min, bitrate);
        bitrate_max = std::max(bitrate_max, bitrate);
    }

    std::cout << "file: " << path << "\n"
              << "container: " << container_name(loaded.container()) << "\n"
              << "stored_table: " << (loaded.uses_stored_table() ? "yes" : "no") << "\n"
              << "layer: " << (known ? layer_text(source.get_layer()) : "") << "\n"
              << "version: " << (known ? version_text(source.get_version()) : "") << "\n"
              << "frames: " << frames << "\n"
              << "duration: " << format_time_ms(duration) << "\n"
              << "duration_ms: " << duration << "\n"
              << "sample_rate: " << (frames > 0 ? std::to_string(source.sample_rate(0)) : "") << "\n"
              << "channel_mode: " << (frames > 0 ? channel_mode_text(source.channel_mode(0)) : "") << "\n"
              << "bitrate_min: " << bitrate_min << "\n"
              << "bitrate_max: " << bitrate_max << "\n"
              << "markers: " << loaded.markers().size() << "\n";

    const EncoderInfo& encoder = source.encoder_info();
    std::cout << "encoder_header: " << encoder_info_kind_name(encoder.kind) << "\n";
    if (encoder.has_delay_padding)
        std::cout << "encoder_delay: " << encoder.encoder_delay << "\n"
                  << "encoder_padding: " << encoder.end_padding << "\n";
    return 0;
}

}  // namespace sondrel::cli
