/*
 * Builds a seven-second show with sox, encodes it with each command in turn, scans the result and
 * checks the level of each frame by where the frame ends. Frames well inside the pause must have
 * level 0 and frames well inside the noise a level above 120.
 */
#include <gtest/gtest.h>

#include <string>

#include "stream/frame_source.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// Two seconds of noise, three of digital silence, two of noise, encoded by
// lame and by ffmpeg as their users run them: the encoders, not our code,
// decide what a silent granule carries.
TEST(SilenceLevel, RealEncodersPausesDrawAsLevelZero)
{
    const test::TempFile work;
    const std::string dir = work.folder();
    // -D turns off dither, which would otherwise put faint noise into the pause; -R repeats the
    // same noise on each run.
    const std::string make_show = "cd '" + dir +
                                  "' && sox -R -D -n -r 44100 -c 2 -b 16 noise.wav synth 2 pinknoise vol 0.3"
                                  " && sox -D -n -r 44100 -c 2 -b 16 pause.wav trim 0 3"
                                  " && sox -D noise.wav pause.wav noise.wav show.wav";
    int status = -1;
    test::run_command(make_show, &status);
    ASSERT_EQ(status, 0) << "sox is needed";
    const struct {
        const char* encoder;
        std::string command;
    } encoders[] = {
        {"lame CBR", "lame --quiet -b 128 show.wav out.mp3"},
        {"lame VBR", "lame --quiet -V 2 show.wav out.mp3"},
        {"ffmpeg", "ffmpeg -v error -y -i show.wav -c:a libmp3lame -b:a 128k out.mp3"},
    };
    for (const auto& e : encoders) {
        SCOPED_TRACE(e.encoder);
        // Removing the old output first keeps a previous encoder's file from being scanned in
        // place of this one's.
        test::run_command("cd '" + dir + "' && rm -f out.mp3 && " + e.command, &status);
        ASSERT_EQ(status, 0);
        const test::ScannedFile scanned(dir + "/out.mp3");
        const FrameSource& source = *scanned.source;
        // Seven seconds at about 26.12 ms a frame make some 268 frames.
        ASSERT_GT(source.frame_count(), 250u);
        unsigned pause_frames = 0;
        for (std::uint32_t i = 0; i < source.frame_count(); ++i) {
            const std::uint32_t ms = source.end_ms(i);
            // The pause runs from 2000 to 5000 ms; the margins leave out frames near its edges,
            // where encoder delay and overlap mix in noise.
            const bool in_pause = ms > 2200 && ms < 4900;
            const bool in_noise = (ms > 200 && ms < 1900) || (ms > 5200 && ms < 6900);
            if (in_pause) {
                EXPECT_EQ(source.level(i), 0u) << "frame " << i << " ends at " << ms << " ms";
                ++pause_frames;
            } else if (in_noise) {
                EXPECT_GT(source.level(i), 120u) << "frame " << i << " ends at " << ms << " ms";
            }
        }
        // The 2700 ms window holds about 103 frames, so this fails if the loop checked hardly any.
        EXPECT_GT(pause_frames, 100u);
    }
}

}  // namespace
}  // namespace sondrel
