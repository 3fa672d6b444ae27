#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sondrel::cli {

// Each returns the process exit code.
int run_info(const std::string& path);
int run_frames(const std::string& path);
int run_cut(const std::string& path, const std::string& out, const std::vector<std::string>& keeps);
int run_join(const std::vector<std::string>& paths, const std::string& out, bool allow_mixed);

struct PlayOptions {
    std::string path;
    std::string range;       // RANGE as for cut; empty: the whole file
    std::string unselected;  // RANGE: play what lies outside it
    unsigned loops = 1;      // times the range plays
    std::string wav;         // render into this WAV file through the virtual device
    int device = -1;         // device to try first; -1: the stored choice
};
int run_play(const PlayOptions& options);

struct PausesOptions {
    std::string path;
    int below = -1;           // the quiet level; -1: below the file's typical level
    std::string min = "2s";   // the shortest pause
};
int run_pauses(const PausesOptions& options);

// With cue: also writes the markers as a cue sheet there.
int run_markers(const std::string& path, const std::string& cue);
struct ChaptersOptions {
    std::string path;
    std::string out;
    std::string at;     // times, comma separated
    std::string names;       // names for them, comma separated: one for each time, or none ("Chapter N")
    std::string names_file;  // or the names one a line
    bool at_pauses = false;
    std::string cue;    // a cue sheet whose tracks become the chapters
};
int run_chapters(const ChaptersOptions& options);

struct SplitOptions {
    std::string path;
    std::string pattern;  // the parts' paths: {n}, {n:02}, {N}, {name}
    std::string at;       // times, comma separated
    std::string every;    // a length
    bool at_markers = false;
    bool at_pauses = false;
    std::string cue;      // also a cue sheet of the parts, here
};
int run_split(const SplitOptions& options);
int run_devices();

struct GainOptions {
    std::string path;
    std::string out;
    std::optional<double> db;  // the change, rounded to whole steps
    std::string range;         // where it applies; empty: everywhere
    std::string fade_in;       // RANGEs of the fades
    std::string fade_out;
    double floor_db = -30;     // where a fade starts or ends
};
int run_gain(const GainOptions& options);
// Prints integrated_lufs, range_lu and true_peak_dbtp as key: value lines.
int run_loudness(const std::string& path, const std::string& range);
struct NormalizeOptions {
    std::string path;
    std::string out;
    std::string range;  // empty: the whole file
    double lufs = -16;
    double peak = -1;   // dBTP the true peak stays at or below
};
int run_normalize(const NormalizeOptions& options);

}  // namespace sondrel::cli
