/*
 * Builds MPEG audio frames bit by bit from a SynthFrame, so a test can set each header or
 * side-information field itself. write_synth_frame puts down the header, the optional CRC word
 * and, for Layer III, the side information, then fills up to the length that synth_frame_bits
 * computes from the bitrate and sample-rate tables. The presets change a few defaults and hand
 * back a frame the caller can adjust further.
 */
#include "support/synthetic_frames.h"

namespace sondrel::test {

namespace {

// Independent of the code under test: the standard's tables, written out.
int bitrate(unsigned id, unsigned layer, unsigned index)
{
    static const int mpeg1_l3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
    static const int mpeg1_l2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1};
    static const int lsf[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
    // The low-rate table serves both layers. Index 0 gives 0 and index 15 gives -1, so neither
    // yields a usable frame length.
    if (id == 0)
        return lsf[index];
    return layer == 1 ? mpeg1_l3[index] : mpeg1_l2[index];
}

int sample_rate(unsigned version_ext, unsigned id, unsigned index)
{
    static const int rates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    // A version_ext of 0 takes the first row whatever id says; otherwise id picks between the
    // other two. Rows hold three rates, so index must be 0 to 2.
    const unsigned row = version_ext == 0 ? 0 : (id == 0 ? 1 : 2);
    return rates[row][index];
}

}  // namespace

// Rounds down to whole bytes before adding the padding byte. With the defaults, 1152 * 128000 /
// 44100 is 3343 bits, cut to 3336 (417 bytes), or 3344 with padding.
unsigned synth_frame_bits(const SynthFrame& f)
{
    const int samples = (f.layer == 1 && f.id == 0) ? 576 : 1152;
    const long long bits = static_cast<long long>(samples) * bitrate(f.id, f.layer, f.bitrate_index) * 1000 /
                           sample_rate(f.version_ext, f.id, f.sampling_frequency);
    return static_cast<unsigned>(bits / 8 * 8 + (f.padding_bit ? 8 : 0));
}

void write_synth_frame(BitWriter& w, const SynthFrame& f)
{
    // The writer may already hold earlier frames, so the end is measured from here and not from
    // bit 0.
    const std::uint64_t start = w.bit_count();
    w.put(0x7FF, 11);
    w.put(f.version_ext, 1);
    w.put(f.id, 1);
    w.put(f.layer, 2);
    w.put(f.protection_bit, 1);
    w.put(f.bitrate_index, 4);
    w.put(f.sampling_frequency, 2);
    w.put(f.padding_bit, 1);
    w.put(0, 1);  // private
    w.put(f.mode, 2);
    w.put(f.mode_extension, 2);
    w.put(0, 1);  // copyright
    w.put(1, 1);  // original
    w.put(0, 2);  // emphasis
    if (f.protection_bit == 0)
        w.put(f.crc_check, 16);

    if (f.layer == 1) {
        const bool mpeg1 = f.id == 1;
        const bool mono = f.mode == 3;
        const unsigned channels = mono ? 1 : 2;
        const unsigned granules = mpeg1 ? 2 : 1;
        w.put(f.main_data_begin, mpeg1 ? 9 : 8);
        // The private bits bring the side information to whole bytes: 32 for MPEG-1 with two
        // channels, 17 for MPEG-1 mono, and 17 and 9 for the lower rates.
        w.put(f.private_bits, mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2));
        if (mpeg1)
            for (unsigned ch = 0; ch < channels; ++ch)
                w.put(f.scfsi[ch], 4);
        for (unsigned gr = 0; gr < granules; ++gr) {
            for (unsigned ch = 0; ch < channels; ++ch) {
                w.put(f.part2_3_length[gr][ch], 12);
                w.put(f.big_values[gr][ch], 9);
                w.put(f.global_gain[gr][ch], 8);
                w.put(f.scalefac_compress[gr][ch], mpeg1 ? 4 : 9);
                w.put(f.window_switching ? 1 : 0, 1);
                // Both branches write 22 bits, so the fields after them keep their place whichever
                // is taken.
                if (f.window_switching) {
                    w.put(2, 2);     // block_type: short
                    w.put(0, 1);     // mixed_block_flag
                    w.put(0, 10);    // table_select[2]
                    w.put(0, 9);     // subblock_gain[3]
                } else {
                    w.put(0, 15);    // table_select[3]
                    w.put(0, 4);     // region0_count
                    w.put(0, 3);     // region1_count
                }
                if (mpeg1)
                    w.put(0, 1);     // preflag
                w.put(0, 1);         // scalefac_scale
                w.put(0, 1);         // count1table_select
            }
        }
    }
    const std::uint64_t end = start + synth_frame_bits(f);
    // If the fields above already reach the computed length, nothing is added and the frame ends
    // up longer than synth_frame_bits says.
    while (w.bit_count() + 8 <= end)
        w.put(f.fill, 8);
    while (w.bit_count() < end)
        w.put(0, 1);
}

SynthFrame mpeg2_frame()
{
    SynthFrame f;
    f.id = 0;
    f.bitrate_index = 8;  // 64 kbit/s
    f.mode = 0;
    return f;
}

// 576 samples at 8 kbit/s and 8 kHz make 576 bits, a frame of 72 bytes.
SynthFrame mpeg25_mono_frame()
{
    SynthFrame f;
    f.version_ext = 0;
    f.id = 0;
    f.bitrate_index = 1;       // 8 kbit/s
    f.sampling_frequency = 2;  // 8 kHz
    f.mode = 3;
    return f;
}

// No side information is written for this layer: the fill starts right after the 32-bit header.
SynthFrame layer2_frame()
{
    SynthFrame f;
    f.layer = 2;
    f.bitrate_index = 8;  // 128 kbit/s
    return f;
}

}  // namespace sondrel::test
