#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/stream_scanner.h"
#include "stream/frame_source.h"
#include "support/recording_scanner.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// Everything a scan gives, as text: a difference names itself.
std::string scan_of(const std::string& path, std::size_t slices, std::uint64_t smallest, std::size_t* taken = nullptr,
                    std::uint64_t limit_ms = UINT64_MAX)
{
    test::RecordingScanner scanner;
    scanner.set_slices(slices, smallest);
    scanner.set_limit(limit_ms, UINT32_MAX);
    std::ostringstream out;
    if (!scanner.open_file(path))
        return "not opened: " + scanner.open_error();
    scanner.scan();
    if (taken)
        *taken = scanner.slices_taken();
    const FrameSource& source = *scanner.source();
    const EncoderInfo& info = source.encoder_info();
    out << "cut short " << source.scan_cut_short() << " error " << scanner.scan_error() << " finished " << scanner.finished << " layer " << source.get_layer()
        << " version " << source.get_version() << " id3v2 " << source.id3v2_size() << " lead";
    for (const std::uint64_t bits : source.lead_frames())
        out << ' ' << bits;
    out << " encoder " << static_cast<int>(info.kind) << ' ' << info.frame_count
        << ' ' << info.encoder_delay << ' ' << info.end_padding << ' ' << info.hidden_samples << '\n';
    for (std::uint32_t i = 0; i < source.frame_count(); ++i) {
        const FrameEntry& e = source.entry(i);
        const test::ScannedCall& c = scanner.calls.at(i);
        out << e.position_bits << ' ' << e.sample_rate << ' ' << e.end_ms << ' ' << e.level << ' ' << e.channel_mode
            << ' ' << e.bitrate << ' ' << e.duration_ms << " #" << c.frame_number << ' ' << c.position_bits << ' '
            << c.end_ms << '\n';
    }
    out << scanner.calls.size() << " calls\n";
    return out.str();
}

std::vector<std::uint8_t> fixture(const char* name)
{
    return test::read_file_bytes(test::fixture_path(name));
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Files joined end to end with what lies between files in the wild: junk,
// tags, frames of another layer and rate, and tags at the end.
std::vector<std::uint8_t> mixed_show()
{
    std::vector<std::uint8_t> show = fixture("id3v2.mp3");
    for (int k = 0; k < 3; ++k)
        append(show, fixture("cbr-crc.mp3"));
    std::mt19937 random(5);
    std::vector<std::uint8_t> junk(700);
    for (auto& b : junk)
        b = static_cast<std::uint8_t>(random());
    append(show, junk);
    append(show, fixture("vbr-xing.mp3"));
    append(show, fixture("ffmpeg-id3.mp3"));
    append(show, fixture("layer2.mp2"));
    append(show, fixture("mpeg2-22k-crc.mp3"));
    append(show, fixture("cbr-320.mp3"));
    append(show, fixture("cbr-256.mp3"));
    std::vector<std::uint8_t> tag(128, 0);
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
    append(show, tag);
    return show;
}

constexpr std::size_t kSlices = 7;
constexpr std::uint64_t kSmallest = 2048;

TEST(ScanSlices, FilesReadInSlicesGiveTheEntriesOfOneReading)
{
    // Clean files and a mixed show: the same entries, hook calls and
    // source facts, and the slices were really taken (but for the file
    // whose slices begin among Layer II frames).
    std::vector<std::vector<std::uint8_t>> files;
    for (const char* name : {"cbr-crc.mp3", "vbr-xing.mp3", "id3v2.mp3", "ffmpeg-id3.mp3", "mpeg25-8k-mono.mp3",
                             "mpeg2-24k-8k-stereo.mp3", "cbr-320.mp3"}) {
        std::vector<std::uint8_t> repeated;
        for (int k = 0; k < 4; ++k)
            append(repeated, fixture(name));
        files.push_back(repeated);
    }
    files.push_back(mixed_show());
    // Slices that begin among frames of another layer, and runs that meet
    // files joined with a tag and an encoder header between them.
    std::vector<std::uint8_t> layers = fixture("cbr-crc.mp3");
    for (int k = 0; k < 8; ++k)
        append(layers, fixture("layer2.mp2"));
    append(layers, fixture("cbr-crc.mp3"));
    files.push_back(layers);
    std::vector<std::uint8_t> joined = fixture("cbr-crc.mp3");
    for (int k = 0; k < 8; ++k)
        append(joined, fixture("ffmpeg-id3.mp3"));
    files.push_back(joined);
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        test::TempFile file(files[f]);
        std::size_t taken = 0;
        const std::string one = scan_of(file.path(), 1, kSmallest);
        EXPECT_EQ(scan_of(file.path(), kSlices, kSmallest, &taken), one);
        if (f + 2 != files.size()) {
            EXPECT_GT(taken, 0u);
        }
        // A scan with a limit ends where one reading ends: at the first frame
        // that reaches the limit, saying so (the Layer II file holds 8 s of Layer III).
        const std::string limited = scan_of(file.path(), kSlices, kSmallest, nullptr, 9000);
        EXPECT_EQ(limited, scan_of(file.path(), 1, kSmallest, nullptr, 9000));
        EXPECT_EQ(limited.rfind(f + 2 != files.size() ? "cut short 1 " : "cut short 0 ", 0), 0u) << limited.substr(0, 40);
        if (f + 2 != files.size()) {
            std::istringstream lines(limited);
            std::string line;
            std::vector<std::uint64_t> ends;
            std::getline(lines, line);  // the source facts
            while (std::getline(lines, line) && line.find('#') != std::string::npos) {
                std::istringstream fields(line);
                std::uint64_t position = 0, rate = 0, end_ms = 0;
                fields >> position >> rate >> end_ms;
                ends.push_back(end_ms);
            }
            ASSERT_GE(ends.size(), 2u);
            EXPECT_GE(ends.back(), 9000u);
            EXPECT_LT(ends[ends.size() - 2], 9000u);
        }
    }
}

TEST(ScanSlices, DamagedFilesReadInSlicesGiveTheEntriesOfOneReading)
{
    // The mixed show damaged at random: bytes changed, spans cut out, junk
    // and copies of frame headers put in, wherever a slice may begin.
    const std::vector<std::uint8_t> show = mixed_show();
    for (unsigned seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes = show;
        auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
        for (int k = 0; k < 12; ++k) {
            switch (random() % 4) {
            case 0:
                bytes[at(bytes.size())] = static_cast<std::uint8_t>(random());
                break;
            case 1: {
                const std::size_t from = at(bytes.size() - 1000);
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                            bytes.begin() + static_cast<std::ptrdiff_t>(from + 1 + random() % 900));
                break;
            }
            case 2: {
                std::vector<std::uint8_t> junk(1 + random() % 600);
                for (auto& b : junk)
                    b = static_cast<std::uint8_t>(random());
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at(bytes.size())), junk.begin(), junk.end());
                break;
            }
            default: {
                // A header and a little of a frame, copied elsewhere: a false start.
                const std::size_t from = at(bytes.size() - 64);
                const std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                      bytes.begin() + static_cast<std::ptrdiff_t>(from + 40));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at(bytes.size())), piece.begin(), piece.end());
                break;
            }
            }
        }
        test::TempFile file(bytes);
        ASSERT_EQ(scan_of(file.path(), 3 + seed % 11, kSmallest), scan_of(file.path(), 1, kSmallest));
    }
}

}  // namespace
}  // namespace sondrel
