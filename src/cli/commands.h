#pragma once

#include <string>
#include <vector>

namespace sondrel::cli {

// Each returns the process exit code.
int run_info(const std::string& path);
int run_frames(const std::string& path);
int run_cut(const std::string& path, const std::string& out, const std::vector<std::string>& keeps);
int run_join(const std::vector<std::string>& paths, const std::string& out);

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
    std::string names;  // names for them, comma separated (the rest "Chapter N")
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

}  // namespace sondrel::cli
