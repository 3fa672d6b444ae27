#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/cue_sheet.h"
#include "stream/result.h"

namespace sondrel {

class CSondrelDoc;

// A part of a split: document frames first..last, its name and its file.
struct SplitPart {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::string name;
    std::string path;
};

// The default pattern of the parts' paths.
inline constexpr const char* kDefaultPartPattern = "{n:02} - {name}.mp3";

// Parts that start at the given frames (and at frame 0), each to the next
// start, named as given or "Part n".
std::vector<SplitPart> parts_starting_at(std::uint32_t frame_count, const std::map<std::uint32_t, std::string>& starts);
// Parts starting at the document's markers, named after them.
std::vector<SplitPart> parts_at_markers(const CSondrelDoc& doc);

// Whether two paths name one file, or would: the same file through links,
// or the same place for one that does not exist yet.
bool same_path(const std::string& a, const std::string& b);

// Gives each part its path: pattern with {n} or {n:02} (its number), {N} (how
// many) and {name} (its name, kept to one file name's worth of text) put in,
// under folder when it is not empty. Fails, saying why, on an unknown field,
// two parts with one path, or a part that would replace source_path.
Result<bool> name_parts(std::vector<SplitPart>& parts, const std::string& folder, const std::string& pattern,
                       const std::string& source_path);

// Writes the parts in order (before_part(k) first for each); stops at the
// first that fails, the reason naming it. Nothing half-written remains.
// added, when given, gets for each part written a line for each frame it
// had to add (at a join inside it), with its time in the part.
Result<bool> write_parts(CSondrelDoc& doc, const std::vector<SplitPart>& parts,
                        const std::function<void(std::size_t)>& before_part = {},
                        std::vector<std::vector<std::string>>* added = nullptr);

// The show as a cue sheet names it: the first source's title and artist.
CueDisc source_disc(const CSondrelDoc& doc);
// The markers as the tracks of a cue sheet.
std::vector<CueTrack> marker_tracks(const CSondrelDoc& doc);
// The parts as the tracks of a cue sheet of the source.
std::vector<CueTrack> part_tracks(const CSondrelDoc& doc, const std::vector<SplitPart>& parts);

}  // namespace sondrel
