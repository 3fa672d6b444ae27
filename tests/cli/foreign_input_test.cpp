/*
 * Builds files that hold no Layer III audio and runs twelve command lines on each one, expecting
 * exit status 1 and an error that names the file and what it really is. A table supplies the shell
 * command that makes each file and the words the error must contain. After each round the folder
 * is searched for output. A second test covers the opposite case, a WAV container around MPEG
 * frames, which must open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// What every command must refuse, made by the tools that make such files.
struct Foreign {
    const char* file;
    const char* make;    // shell command writing $OUT from $WAV, a PCM WAV
    const char* reason;  // what the message names
};

// Each reason is matched as a substring of the error text, so rewording a message means changing
// its row here. File names must not begin with "out" or "part", which the search for stray output
// takes as written by a command.
const Foreign kForeign[] = {
    {"tone.wav", "cp \"$WAV\" \"$OUT\"", "a PCM WAV file (format 1), not MPEG audio"},
    {"float.wav", "sox \"$WAV\" -e floating-point -b 32 \"$OUT\"", "a floating-point WAV file (format 3)"},
    {"surround.wav", "sox \"$WAV\" -c 6 \"$OUT\"", "an extensible WAV file (format 0xFFFE)"},
    {"adpcm.wav", "sox \"$WAV\" -e ima-adpcm \"$OUT\"", "a WAV file of format 0x0011"},
    {"tone.aifc", "sox \"$WAV\" \"$OUT\"", "an AIFF file, not MPEG audio"},
    {"tone.flac", "ffmpeg -v error -i \"$WAV\" \"$OUT\"", "a FLAC file, not MPEG audio"},
    {"tone.ogg", "ffmpeg -v error -i \"$WAV\" -c:a libvorbis \"$OUT\"", "an Ogg file, not MPEG audio"},
    {"tone.m4a", "ffmpeg -v error -i \"$WAV\" \"$OUT\"", "an MP4/M4A file, not MPEG audio"},
    {"tone.aiff", "ffmpeg -v error -i \"$WAV\" \"$OUT\"", "an AIFF file, not MPEG audio"},
    {"notes.txt", "printf 'Show notes\\nSegment one\\n' > \"$OUT\"", "holds no MPEG audio"},
    {"empty.mp3", ": > \"$OUT\"", "an empty file, not MPEG audio"},
    {"layer2.mp2", "cp \"$FIXTURES/layer2.mp2\" \"$OUT\"", "Layer II audio: Sondrel edits Layer III"},
};

TEST(ForeignInput, EveryCommandRefusesWhatIsNotLayerThreeByItsNameAndWritesNothing)
{
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string wav = dir + "/source.wav";
    // Starts at -1 so that only a command that reports exit status 0 passes the check below.
    int status = -1;
    test::run_command("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string mp3 = test::fixture_path("cbr-crc.mp3");
    for (const Foreign& f : kForeign) {
        SCOPED_TRACE(f.file);
        const std::string path = dir + "/" + f.file;
        // The variables are set in the same shell, ahead of the semicolon, so the row's command
        // can expand them without export.
        test::run_command("WAV='" + wav + "' OUT='" + path + "' FIXTURES='" + test::fixture_path("") + "'; " + f.make +
                              " 2>&1",
                          &status);
        // A tool that fails ends the whole test, since the refusals would otherwise be judged on a
        // file that was never made.
        ASSERT_EQ(status, 0);
        const std::string in = "'" + path + "'";
        const std::string out = "'" + dir + "/out.mp3'";
        // Join gets the foreign file second, behind a good MP3, so its error has to single out the
        // right input.
        const std::vector<std::string> commands = {
            "info " + in,
            "frames " + in,
            "cut " + in + " -o " + out + " --keep 0-10",
            "join '" + mp3 + "' " + in + " -o " + out,
            "play " + in + " --wav '" + dir + "/out.wav'",
            "pauses " + in,
            "markers " + in,
            "chapters " + in + " -o " + out + " --at 0",
            "split " + in + " -o '" + dir + "/part{n}.mp3' --every 1s",
            "gain " + in + " -o " + out + " --db 3",
            "loudness " + in,
            "normalize " + in + " -o " + out,
        };
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            const CliRun run = cli(command, 60);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("'" + path + "'"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(f.reason), std::string::npos) << run.err;
        }
        // Nothing was written: the folder holds the inputs alone.
        std::vector<std::string> made;
        for (const std::string& name : test::folder_entries(dir))
            if (name.rfind("out", 0) == 0 || name.rfind("part", 0) == 0 || name[0] == '.')
                made.push_back(name);
        // front() runs only when the check fails, that is when made has at least one entry.
        EXPECT_TRUE(made.empty()) << made.front();
    }
}

TEST(ForeignInput, AnL3RiffFileIsStillOpened)
{
    // A RIFF WAVE whose format tag is MPEG Layer 3 holds MPEG audio: ffmpeg
    // writes one around the frames of a real file.
    test::TempFile work;
    const std::string riff = work.folder() + "/show.wav";
    int status = -1;
    test::run_command("ffmpeg -v error -i '" + test::fixture_path("cbr-crc.mp3") + "' -c copy '" + riff + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    const CliRun run = cli("info '" + riff + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("container: riff-wave"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace sondrel
