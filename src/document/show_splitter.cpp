#include "document/show_splitter.h"

#include "document/save_notes.h"

#include "document/document_saver.h"
#include "stream/side_by_side.h"
#include "formats/byte_sink.h"

#include "formats/chapter_tag.h"

#include <climits>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <memory>
#include <string_view>

#include "document/sondrel_doc.h"

namespace sondrel {
namespace {

// A name from a marker, a chapter or a cue sheet as one portable path
// component: no folder separators, control characters or the characters
// FAT and NTFS forbid, and never "." or "..".
std::string file_name_text(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative and
        // count as control characters.
        const bool forbidden = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                               std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        // One character for one, so "Q/A: live" becomes "Q-A- live".
        out += forbidden ? '-' : c;
    }
    if (out == "." || out == "..")
        return "_";
    return out.empty() ? "-" : out;
}

// text less its last bytes, cut where a UTF-8 character starts.
std::string cut_utf8(const std::string& text, std::size_t drop)
{
    std::size_t keep = text.size() > drop ? text.size() - drop : 0;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first byte:
    // "né" less one byte is "n", not half a letter.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    return text.substr(0, keep);
}

// How far the longest component of path passes NAME_MAX bytes.
std::size_t component_overflow(const std::string& path)
{
    std::size_t longest = 0;
    for (std::size_t start = 0;;) {
        // Just the longest component counts: with NAME_MAX at 255, a 300-byte file name gives 45
        // when the folders before it are shorter.
        const std::size_t slash = path.find('/', start);
        longest = std::max(longest, (slash == std::string::npos ? path.size() : slash) - start);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return longest > NAME_MAX ? longest - NAME_MAX : 0;
}

Result<std::string> expand_with(const std::string& pattern, std::size_t n, std::size_t total, const std::string& name)
{
    std::string out;
    // One pass over the pattern, so braces inside a part's name are copied as they are.
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern[at] != '{') {
            out += pattern[at++];
            continue;
        }
        const auto close = pattern.find('}', at);
        if (close == std::string::npos)
            return Result<std::string>::failure("an unclosed { in the pattern");
        const std::string field = pattern.substr(at + 1, close - at - 1);
        if (field == "name") {
            out += name;
        } else if (field == "N") {
            out += std::to_string(total);
        } else if (field == "n" || field.rfind("n:", 0) == 0) {
            const std::string digits = std::to_string(n);
            // Read in base 10, so {n:02} is width 2: part 7 gives "07" and part 123 stays "123".
            const std::size_t width = field == "n" ? 0 : std::strtoul(field.c_str() + 2, nullptr, 10);
            out += std::string(width > digits.size() ? std::min<std::size_t>(width, 9) - digits.size() : 0, '0') + digits;
        } else {
            return Result<std::string>::failure("unknown field {" + field + "} in the pattern ({n}, {n:02}, {N}, {name})");
        }
        at = close + 1;
    }
    return out;
}

// The pattern with the fields put in; a name that would make a file name
// longer than NAME_MAX is cut to fit, with what follows it (its extension).
Result<std::string> expand(const std::string& pattern, std::size_t n, std::size_t total, const std::string& name)
{
    std::string text = file_name_text(name);
    for (;;) {
        Result<std::string> path = expand_with(pattern, n, total, text);
        // A failed pattern counts as no overflow, so its error is returned as it is.
        const std::size_t overflow = path ? component_overflow(path.value()) : 0;
        if (overflow == 0 || text.empty() || pattern.find("{name}") == std::string::npos)
            return path;
        // Each round drops at least overflow bytes, so the loop ends: the path fits or the name is
        // used up.
        text = cut_utf8(text, overflow);
    }
}

}  // namespace

bool same_path(const std::string& a, const std::string& b)
{
    // The same file, or the same place for one, through links and ".." alike.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const auto canonical_a = std::filesystem::weakly_canonical(a, error);
    if (error)
        return false;
    const auto canonical_b = std::filesystem::weakly_canonical(b, error);
    return !error && canonical_a == canonical_b;
}

std::vector<SplitPart> parts_starting_at(std::uint32_t frame_count, const std::map<std::uint32_t, std::string>& starts)
{
    std::map<std::uint32_t, std::string> all = starts;
    all.emplace(0, kLeadInName);
    all.erase(all.lower_bound(frame_count), all.end());
    std::vector<SplitPart> parts;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const auto next = std::next(it);
        SplitPart part{it->first, next == all.end() ? frame_count - 1 : next->first - 1, it->second, {}};
        if (part.name.empty())
            part.name = "Part " + std::to_string(parts.size() + 1);
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<SplitPart> parts_at_markers(const CSondrelDoc& doc)
{
    std::map<std::uint32_t, std::string> starts;
    for (const MarkerRecord& m : doc.markers())
        starts.emplace(static_cast<std::uint32_t>(std::max(m.position, 0)), m.name);
    return parts_starting_at(doc.GetFrameCount(), starts);
}

Result<bool> name_parts(std::vector<SplitPart>& parts, const std::string& folder, const std::string& pattern,
                       const std::string& source_path)
{
    std::set<std::string> paths;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Result<std::string> path = expand(pattern, k + 1, parts.size(), parts[k].name);
        if (!path)
            return Result<bool>::failure(path.error());
        parts[k].path = folder.empty() ? path.take() : (std::filesystem::path(folder) / path.take()).string();
        if (!paths.insert(parts[k].path).second)
            return Result<bool>::failure("the pattern gives two parts the name '" + parts[k].path + "' (use {n} or {name})");
        if (same_path(parts[k].path, source_path))
            return Result<bool>::failure("part " + std::to_string(k + 1) + " would replace '" + source_path + "' itself");
    }
    return true;
}

Result<bool> write_parts(CSondrelDoc& doc, const std::vector<SplitPart>& parts,
                        const std::function<void(std::size_t)>& before_part,
                        std::vector<std::vector<std::string>>* added)
{
    if (added)
        added->clear();
    const auto failed = [&parts](std::size_t k, const std::string& why) {
        return Result<bool>::failure("part " + std::to_string(k + 1) + " ('" + parts[k].path + "'): " + why);
    };
    // Each part is synced before it replaces its target; their folder once,
    // after the last.
    const FolderSyncBatch one_folder_sync;
    // As many parts at a time as the machine has cores, each written on a
    // thread of its own; they replace their targets in order, and the first
    // that fails ends the split there, as one part after another would.
    const std::size_t width = side_by_side_width();
    for (std::size_t from = 0; from < parts.size(); from += width) {
        const std::size_t to = std::min(parts.size(), from + width);
        std::vector<std::unique_ptr<ByteSink>> sinks(to - from);
        std::vector<WrittenFrames> written(to - from);
        std::string open_error;
        std::size_t opened = from;
        for (; opened < to; ++opened) {
            const SplitPart& part = parts[opened];
            Result<std::unique_ptr<ByteSink>> sink = doc.OpenPart(part.first, part.last, part.path);
            if (!sink) {
                open_error = sink.error();
                break;
            }
            sinks[opened - from] = sink.take();
        }
        run_side_by_side(from, opened, [&](std::size_t k) {
            const SplitPart& part = parts[k];
            written[k - from] = doc.WritePartFrames(part.first, part.last, *sinks[k - from], part.path,
                                                    {part.name, std::to_string(k + 1) + "/" + std::to_string(parts.size())});
        });
        // An unfinished sink takes its temporary file with it.
        for (std::size_t k = from; k < to; ++k) {
            if (before_part)
                before_part(k);
            if (k == opened)
                return failed(k, open_error);
            const WrittenFrames& part = written[k - from];
            if (part.cancelled)
                return failed(k, "the split was cancelled");
            if (!part.ok)
                return failed(k, part.error);
            if (!sinks[k - from]->finish())
                return failed(k, sink_failure(*sinks[k - from], parts[k].path));
            if (added) {
                // Timed as a scan of the part counts: each carrier before is
                // a frame of it, as long as the one it stands before.
                std::vector<std::string>& lines = added->emplace_back();
                double running = 0;
                std::uint32_t at = parts[k].first;
                for (std::size_t j = 0; j < part.carriers_before.size(); ++j) {
                    const std::uint32_t before = parts[k].first + part.carriers_before[j];
                    for (; at < before; ++at)
                        running += frame_duration_ms(doc.GetFrameSampleRate(at), doc.GetLayerCode());
                    lines.push_back(added_frame_text(static_cast<std::uint32_t>(running),
                                                     before > 0 ? doc.GetFrameBitrate(before - 1) : 0));
                    running += frame_duration_ms(doc.GetFrameSampleRate(before), doc.GetLayerCode());
                }
            }
        }
    }
    return true;
}

CueDisc source_disc(const CSondrelDoc& doc)
{
    if (doc.GetFrameCount() == 0 || !doc.frame(0).source->file())
        return {};
    const FrameSource& source = *doc.frame(0).source;
    const TagTitles titles = read_file_tag_titles(*source.file(), source.id3v2_size());
    return {titles.title, titles.artist};
}

std::vector<CueTrack> marker_tracks(const CSondrelDoc& doc)
{
    // The tracks are the parts a split writes, the lead-in the first.
    return part_tracks(doc, parts_at_markers(doc));
}

std::vector<CueTrack> part_tracks(const CSondrelDoc& doc, const std::vector<SplitPart>& parts)
{
    std::vector<CueTrack> tracks;
    for (const SplitPart& part : parts)
        tracks.push_back({doc.GetTimeAt(part.first), part.name});
    return tracks;
}

}  // namespace sondrel
