/*
 * Decodes a whole file and its parts with two players, joins the parts' samples in order and
 * compares the result with the whole, count first and then sample by sample. The first player to
 * disagree ends the check, and its name opens the failure message.
 */
#include "support/gapless_playback.h"

#include <cstring>

#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace sondrel::test {

std::vector<short> ffmpeg_gapless(const std::string& path)
{
    const std::string raw = run_command("ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le -");
    // The division drops an odd last byte: 5 bytes give 2 samples. The copy below keeps the byte
    // order, so it relies on a little-endian host with 16-bit short.
    std::vector<short> samples(raw.size() / sizeof(short));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(short));
    return samples;
}

std::vector<short> mpg123_gapless(const std::string& path)
{
    Decoded decoded = decode_with_mpg123(path, true);
    // Only the first entry of frames is taken; a failed decode gives no samples, which shows up as
    // a wrong count.
    return decoded.ok && !decoded.frames.empty() ? std::move(decoded.frames.front()) : std::vector<short>{};
}

::testing::AssertionResult play_as_whole(const std::string& whole, const std::vector<std::string>& parts)
{
    const struct {
        const char* name;
        std::vector<short> (*decode)(const std::string&);
    } players[] = {{"ffmpeg", ffmpeg_gapless}, {"libmpg123", mpg123_gapless}};
    for (const auto& player : players) {
        const std::vector<short> want = player.decode(whole);
        std::vector<short> got;
        std::vector<std::size_t> starts;
        for (const std::string& part : parts) {
            starts.push_back(got.size());
            const std::vector<short> samples = player.decode(part);
            got.insert(got.end(), samples.begin(), samples.end());
        }
        // Without the empty test, a whole and parts that all decode to nothing would pass as
        // equal.
        if (want.empty() || got.size() != want.size())
            return ::testing::AssertionFailure()
                   << player.name << ": the parts give " << got.size() << " samples, the whole " << want.size();
        for (std::size_t k = 0; k < got.size(); ++k)
            if (got[k] - want[k] > 1 || want[k] - got[k] > 1) {
                std::size_t part = 0;
                // With starts 0, 100, 250 and k = 120 this stops at index 1, reported as 20 into
                // part 2. A part without samples shares its start with the next and is passed
                // over.
                while (part + 1 < starts.size() && starts[part + 1] <= k)
                    ++part;
                return ::testing::AssertionFailure() << player.name << ": sample " << k << " (" << k - starts[part]
                                                     << " into part " << part + 1 << ") is " << got[k] << ", not " << want[k];
            }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace sondrel::test
