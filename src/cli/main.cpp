#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "formats/byte_sink.h"
#include "formats/temporary_files.h"
#include "stream/gain_step.h"

namespace {

// Exit codes: 0 success, 1 a file cannot be opened, 2 a usage error.
constexpr int kUsageError = 2;

// A number that is finite and within lo..hi (NaN passes CLI11's Range).
CLI::Validator finite_within(double lo, double hi, const std::string& unit)
{
    return CLI::Validator(
        [lo, hi, unit](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < lo || value > hi)
                return "'" + text + "' is not a number from " + CLI::detail::to_string(lo) + " to " +
                       CLI::detail::to_string(hi) + " " + unit;
            return {};
        },
        "FINITE", "finite");
}

using sondrel::kLargestGainChangeDb;
// Integrated loudness gates away everything below -70 LUFS; nothing digital
// is louder than 0.
constexpr double kQuietestLufs = -70;
constexpr double kHighestPeakLimitDbtp = 20;

}  // namespace

int main(int argc, char** argv)
{
    sondrel::remove_temporary_files_on_signals();
    CLI::App app{"Sondrel: frame-exact MPEG audio editing on the command line", "sondrel-cli"};
    app.require_subcommand(1);
    // Options of the program itself may follow the command's name.
    app.fallthrough();
    bool force = false;
    app.add_flag("--force", force, "Replace an output that its owner made read-only");

    std::string info_path;
    CLI::App* info = app.add_subcommand("info", "Print the properties of an MPEG audio or L3-RIFF file");
    info->add_option("FILE", info_path, "File to open")->required();

    std::string frames_path;
    CLI::App* frames = app.add_subcommand("frames", "Print the frame table of a file as TSV");
    frames->add_option("FILE", frames_path, "File to open")->required();

    sondrel::cli::PausesOptions pauses_options;
    CLI::App* pauses = app.add_subcommand("pauses", "Print the pauses of a file as TSV: index, start, end, length");
    pauses->add_option("FILE", pauses_options.path, "File to open")->required();
    pauses->add_option("--below", pauses_options.below,
                       "Frames below this level (0..255, a step is 1.5 dB) are quiet; by default those 15 steps "
                       "below the file's typical level, and digital silence always")
        ->check(CLI::Range(1, 256));
    pauses->add_option("--min", pauses_options.min, "The shortest pause (2s, 2.5, 0:02)")->capture_default_str();

    std::string markers_path;
    CLI::App* markers = app.add_subcommand("markers", "Print a file's markers (its chapters, or L3-RIFF markers) as TSV");
    markers->add_option("FILE", markers_path, "File to open")->required();
    std::string markers_cue;
    markers->add_option("--cue", markers_cue, "Also write them as a cue sheet (one TRACK per marker) to this file");

    sondrel::cli::ChaptersOptions chapters_options;
    CLI::App* chapters = app.add_subcommand("chapters", "Write a copy of a file with chapters (ID3v2 CHAP and CTOC)");
    chapters->add_option("FILE", chapters_options.path, "File to read")->required();
    chapters->add_option("-o,--output", chapters_options.out, "File to write")->required();
    auto* at = chapters->add_option("--at", chapters_options.at, "Chapter start times, comma separated (0:00,12:30.5,...)");
    auto* names = chapters->add_option("--names", chapters_options.names,
                                       "Their names, comma separated (\\, for a comma in a name), one for each time")
                      ->needs(at);
    chapters->add_option("--names-file", chapters_options.names_file, "Their names in a text file, one a line")
        ->needs(at)
        ->excludes(names);
    auto* at_pauses = chapters->add_flag("--at-pauses", chapters_options.at_pauses, "A chapter at the middle of every pause");
    at->excludes(at_pauses);
    auto* cue_in = chapters->add_option("--cue", chapters_options.cue, "A cue sheet: its tracks become the chapters");
    cue_in->excludes(at)->excludes(at_pauses);
    chapters->footer("The frames are copied as they are; only the ID3v2 tag changes.");

    sondrel::cli::SplitOptions split_options;
    CLI::App* split = app.add_subcommand("split", "Write a file's parts, each a file of its own");
    split->add_option("FILE", split_options.path, "File to split")->required();
    split->add_option("-o,--output", split_options.pattern,
                      "The parts' paths: {n} or {n:02} their number, {N} how many, {name} their name "
                      "(e.g. '{n:02} - {name}.mp3')")
        ->required();
    auto* split_at = split->add_option("--at", split_options.at, "Split at these times, comma separated");
    auto* split_every = split->add_option("--every", split_options.every, "Split every so long (10:00, 600s)");
    auto* split_markers = split->add_flag("--at-markers", split_options.at_markers, "Split at the file's markers (chapters)");
    auto* split_pauses = split->add_flag("--at-pauses", split_options.at_pauses, "Split at the middle of every pause");
    split_at->excludes(split_every)->excludes(split_markers)->excludes(split_pauses);
    split_every->excludes(split_markers)->excludes(split_pauses);
    split_markers->excludes(split_pauses);
    split->add_option("--cue", split_options.cue, "Also write a cue sheet of the parts for FILE");
    split->footer("Every part keeps its frames' main data; joined in order, the parts give FILE's frames.");

    std::string cut_path;
    std::string cut_out;
    std::vector<std::string> keeps;
    CLI::App* cut = app.add_subcommand("cut", "Keep ranges of a file, in the given order, and save them");
    cut->add_option("FILE", cut_path, "File to cut")->required();
    cut->add_option("-o,--output", cut_out, "File to write (may be FILE itself)")->required();
    cut->add_option("--keep", keeps,
                    "A range to keep: A-B (frame indexes, inclusive) or T1-T2 (times mm:ss.fff, "
                    "hh:mm:ss.fff or 10.5s: the frames that start in [T1, T2)); an end left out is the "
                    "file's (1:00:00-, --keep=-10:00); repeat for more")
        ->required();
    cut->footer("Frames are copied, never re-encoded; every join keeps its frames' main data.");

    std::vector<std::string> join_paths;
    std::string join_out;
    CLI::App* join = app.add_subcommand("join", "Write files one after another");
    join->add_option("FILE", join_paths, "Files to join, in order")->required()->expected(1, -1);
    join->add_option("-o,--output", join_out, "File to write (may be one of the inputs)")->required();
    bool join_allow_mixed = false;
    join->add_flag("--allow-mixed", join_allow_mixed,
                   "Join files of other sampling rates or channel counts than the first (players may not play it)");
    join->footer("Files of another MPEG layer than the first are refused, and so are files of another sampling "
                 "rate or channel count unless --allow-mixed is given.");

    sondrel::cli::PlayOptions play_options;
    CLI::App* play = app.add_subcommand("play", "Play a file, a range of it or what lies outside a range");
    play->add_option("FILE", play_options.path, "File to play")->required();
    play->add_option("--range", play_options.range, "RANGE to play, as for cut");
    play->add_option("--unselected", play_options.unselected, "RANGE to leave out: play before and behind it");
    play->add_option("--loop", play_options.loops, "Times to play the range")->check(CLI::PositiveNumber);
    play->add_option("--wav", play_options.wav, "Render the playback into this 16-bit stereo WAV file");
    play->add_option("--device", play_options.device, "Output device to try first (see devices)")
        ->check(CLI::NonNegativeNumber);
    CLI::App* devices = app.add_subcommand("devices", "List the sound output devices and the stored choice");

    sondrel::cli::GainOptions gain_options;
    CLI::App* gain = app.add_subcommand("gain", "Make frames louder or softer, or fade them, without re-encoding");
    gain->add_option("FILE", gain_options.path, "File to read")->required();
    gain->add_option("-o,--output", gain_options.out, "File to write")->required();
    auto* gain_db = gain->add_option("--db", gain_options.db, "The change in dB, rounded to steps of 1.5 dB")
                        ->check(finite_within(-kLargestGainChangeDb, kLargestGainChangeDb, "dB"));
    gain->add_option("--range", gain_options.range, "Where --db applies (RANGE as for cut); default: everywhere")
        ->needs(gain_db);
    gain->add_option("--fade-in", gain_options.fade_in, "Fade in over this RANGE");
    gain->add_option("--fade-out", gain_options.fade_out, "Fade out over this RANGE");
    gain->add_option("--floor", gain_options.floor_db, "Where a fade starts or ends, in dB")
        ->capture_default_str()
        ->check(finite_within(-kLargestGainChangeDb, 0, "dB"));
    gain->footer("Only global_gain changes: 2^(1/4), 1.5 dB, a step. Tags are kept.");

    std::string loudness_path;
    std::string loudness_range;
    CLI::App* loudness =
        app.add_subcommand("loudness", "Measure EBU R128 loudness: integrated_lufs, range_lu, true_peak_dbtp");
    loudness->add_option("FILE", loudness_path, "File to measure")->required();
    loudness->add_option("--range", loudness_range, "Measure only this RANGE (as for cut)");

    sondrel::cli::NormalizeOptions normalize_options;
    CLI::App* normalize = app.add_subcommand("normalize", "Bring a file to a loudness target by whole gain steps");
    normalize->add_option("FILE", normalize_options.path, "File to read")->required();
    normalize->add_option("-o,--output", normalize_options.out, "File to write")->required();
    normalize->add_option("--lufs", normalize_options.lufs, "Target: -16 for podcasts, -23 for broadcast")
        ->capture_default_str()
        ->check(finite_within(kQuietestLufs, 0, "LUFS"));
    normalize->add_option("--peak", normalize_options.peak, "The true peak stays at or below this dBTP")
        ->capture_default_str()
        ->check(finite_within(kQuietestLufs, kHighestPeakLimitDbtp, "dBTP"));
    normalize->add_option("--range", normalize_options.range, "Measure and change only this RANGE");
    play->get_option("--range")->excludes(play->get_option("--unselected"));

    try {
        app.parse(argc, argv);
        sondrel::FileSink::set_replaces_read_only(force);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kUsageError;
    }

    try {
        if (info->parsed())
            return sondrel::cli::run_info(info_path);
        if (frames->parsed())
            return sondrel::cli::run_frames(frames_path);
        if (pauses->parsed())
            return sondrel::cli::run_pauses(pauses_options);
        if (split->parsed()) {
            const auto& o = split_options;
            if (o.at.empty() && o.every.empty() && !o.at_markers && !o.at_pauses) {
                std::cerr << "sondrel-cli: split needs --at, --every, --at-markers or --at-pauses\n";
                return kUsageError;
            }
            return sondrel::cli::run_split(split_options);
        }
        if (markers->parsed())
            return sondrel::cli::run_markers(markers_path, markers_cue);
        if (chapters->parsed()) {
            if (chapters_options.at.empty() && !chapters_options.at_pauses && chapters_options.cue.empty()) {
                std::cerr << "sondrel-cli: chapters needs --at, --cue or --at-pauses\n";
                return kUsageError;
            }
            return sondrel::cli::run_chapters(chapters_options);
        }
        if (cut->parsed())
            return sondrel::cli::run_cut(cut_path, cut_out, keeps);
        if (join->parsed())
            return sondrel::cli::run_join(join_paths, join_out, join_allow_mixed);
        if (play->parsed())
            return sondrel::cli::run_play(play_options);
        if (devices->parsed())
            return sondrel::cli::run_devices();
        if (gain->parsed()) {
            const auto& o = gain_options;
            if (!o.db && o.fade_in.empty() && o.fade_out.empty()) {
                std::cerr << "sondrel-cli: gain needs --db, --fade-in or --fade-out\n";
                return kUsageError;
            }
            return sondrel::cli::run_gain(gain_options);
        }
        if (loudness->parsed())
            return sondrel::cli::run_loudness(loudness_path, loudness_range);
        if (normalize->parsed())
            return sondrel::cli::run_normalize(normalize_options);
    } catch (const std::exception& e) {
        std::cerr << "sondrel-cli: " << e.what() << "\n";
        return 1;
    }
    return kUsageError;
}
