#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/result.h"

namespace sondrel {

// A track of a cue sheet: where it starts and its title.
struct CueTrack {
    std::uint64_t start_ms = 0;
    std::string title;
};

// Cue sheets count time in frames of 1/75 s.
inline constexpr unsigned kCueFramesPerSecond = 75;

// "mm:ss:ff" for a time, rounded down to its cue frame (so the time read
// back never passes the one written).
std::string cue_time(std::uint64_t ms);

// What a cue sheet says of the whole show, before its FILE line.
struct CueDisc {
    std::string title;
    std::string performer;
};

// A cue sheet for one audio file, as foobar2000, mp3splt and cuetools read
// them: the disc's PERFORMER and TITLE (where known), FILE "name" MP3, then
// per track TRACK nn AUDIO, TITLE "..." and INDEX 01 mm:ss:ff. Quotes in
// titles become apostrophes.
std::string write_cue_sheet(const std::string& audio_file_name, const std::vector<CueTrack>& tracks,
                            const CueDisc& disc = {});

// How a cue sheet at cue_path names the audio file at audio_path in its FILE
// line: relative to the sheet's own folder, as cue readers look for it.
std::string cue_file_reference(const std::string& audio_path, const std::string& cue_path);

// The tracks of a cue sheet (each track's INDEX 01 and TITLE), in order;
// fails, saying why and on which line, when a track has no INDEX 01, a
// time is malformed or there is no track at all. Text that is not UTF-8 is
// read as Windows-1252, as cue tools on Windows write it.
Result<std::vector<CueTrack>> read_cue_sheet(const std::string& text);

// The tracks of the cue sheet in a file.
Result<std::vector<CueTrack>> read_cue_sheet_file(const std::string& path);

// Writes text to path as every save does (a temporary file, then renamed);
// the reason when it fails.
Result<bool> write_text_file(const std::string& path, const std::string& text);
// A text file's contents (a cue sheet is small: at most 1 MB).
Result<std::string> read_text_file(const std::string& path);

}  // namespace sondrel
