/*
 * Gathers the seek table of a written stream and lays out the Xing or Info frame that carries it.
 * Frame offsets go into add in stream order, fill turns the kept ones into the byte count and the
 * table, and build_xing_frame writes the finished fields into a silent frame. fill sets neither
 * the frame count nor the LAME values, so those must be set apart from it.
 */
#include "formats/xing_frame.h"

#include <algorithm>
#include <cstring>

#include "formats/crc16_arc.h"
#include "stream/byte_order.h"
#include "stream/encoder_tag_layout.h"

namespace sondrel {

void SeekTableSampler::add(std::uint64_t offset)
{
    if (frames_++ % stride_ != 0)
        return;
    // Sample k is the offset of frame k * stride_. When frame 4096 comes at stride 1, frames 0, 2,
    // ... 4094 stay, the stride becomes 2 and frame 4096 goes in as sample 2048.
    if (samples_.size() == kMaxSamples) {
        // Every other sample goes; the stride doubles.
        for (std::size_t k = 0; k < kMaxSamples / 2; ++k)
            samples_[k] = samples_[2 * k];
        samples_.resize(kMaxSamples / 2);
        stride_ *= 2;
        if ((frames_ - 1) % stride_ != 0)
            return;
    }
    samples_.push_back(offset);
}

void SeekTableSampler::fill(std::uint64_t total_bytes, XingFields& fields) const
{
    fields.has_bytes = total_bytes <= 0xFFFFFFFFu;
    fields.bytes = fields.has_bytes ? static_cast<std::uint32_t>(total_bytes) : 0;
    fields.toc.fill(0);
    if (samples_.empty() || total_bytes == 0)
        return;
    for (std::size_t k = 0; k < fields.toc.size(); ++k) {
        const std::uint64_t frame = k * frames_ / fields.toc.size();
        // The kept frame at or before the wanted one: at stride 4, frame 502 uses sample 125,
        // which is frame 500.
        const std::uint64_t offset = samples_[std::min<std::uint64_t>(frame / stride_, samples_.size() - 1)];
        fields.toc[k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, offset * 256 / total_bytes));
    }
}

void build_xing_frame(const FrameHeader& like, const XingFields& fields, OutputFrame& frame)
{
    FrameHeader h = like;
    h.header_bits = 32;
    const std::size_t tag_at = xing::tag_offset(h);
    make_carrier(like, xing::kTagBytes + lame::kBytes, frame);
    frame.carrier = false;
    std::uint8_t* tag = frame.bytes.data() + tag_at;
    std::memcpy(tag, fields.vbr ? "Xing" : "Info", 4);
    std::uint32_t flags = xing::kHasFrames | xing::kHasToc | xing::kHasQuality;
    if (fields.has_bytes)
        flags |= xing::kHasBytes;
    put_be32(tag + xing::kFlagsAt, flags);
    std::size_t at = xing::kFieldsAt;
    put_be32(tag + at, fields.frames);
    at += 4;
    // Without the byte count the fields after it move up 4 bytes, so the table starts at byte 12
    // of the tag instead of 16.
    if (fields.has_bytes) {
        put_be32(tag + at, fields.bytes);
        at += 4;
    }
    std::memcpy(tag + at, fields.toc.data(), fields.toc.size());
    at += fields.toc.size();
    put_be32(tag + at, 0);  // quality
    at += 4;
    if (!fields.lame_tag)
        return;
    std::uint8_t* extension = tag + at;
    std::memcpy(extension, "LAME3.100", 9);
    extension[lame::kMethodAt] = fields.vbr ? 0x04 : 0x01;  // tag revision 0, method: VBR or CBR
    lame::write_delay_padding(extension, fields.encoder_delay, fields.end_padding);
    put_be32(extension + lame::kMusicLengthAt, fields.has_bytes ? fields.bytes : 0);
    put_be16(extension + lame::kMusicCrcAt, fields.music_crc);
    // Has to be written last, since it covers the frame's bytes before it, the music CRC among
    // them.
    put_be16(extension + lame::kTagCrcAt, lame_crc16(0, frame.bytes.data(), tag_at + at + lame::kTagCrcAt));
}

}  // namespace sondrel
