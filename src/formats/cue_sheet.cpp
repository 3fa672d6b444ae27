/*
 * Turns a track list into cue sheet text and back, and moves such text to and from files. Writing
 * builds the sheet line by line, passing names through quoted and times through cue_time. Reading
 * decodes the text with as_utf8, evens out its line endings, then runs a loop in which each TRACK
 * line opens an entry that later TITLE and INDEX lines fill in. Times round down to a frame on
 * writing and up to a millisecond on reading, so a frame survives being read and written again.
 */
#include "formats/cue_sheet.h"

#include "formats/byte_sink.h"
#include "stream/file.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <sstream>

namespace sondrel {
namespace {

// A line break inside a name would end its cue line early and make the rest look like another
// command, so CR and LF become spaces.
std::string quoted(std::string text)
{
    std::replace(text.begin(), text.end(), '"', '\'');
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return "\"" + text + "\"";
}

// "mm:ss:ff" in decimal digits, minutes of any width up to the longest time
// a document holds (32-bit milliseconds).
std::optional<std::uint64_t> parse_cue_time(const std::string& text)
{
    std::uint64_t fields[3] = {};
    std::size_t field = 0;
    // Digits of the current field. Allowing nine at most keeps the millisecond sum far from 64-bit
    // overflow, so the range test at the end can be relied on.
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':' && digits > 0 && field < 2) {
            ++field;
            digits = 0;
        } else if (c >= '0' && c <= '9' && ++digits <= 9) {
            fields[field] = fields[field] * 10 + static_cast<std::uint64_t>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    const auto [minutes, seconds, frames] = fields;
    // Two colons are required, and digits == 0 catches a text that ends in one, such as "01:02:".
    if (field != 2 || digits == 0 || seconds >= 60 || frames >= kCueFramesPerSecond)
        return std::nullopt;
    // Frames round up to a whole millisecond so that cue_time gives the same frame back.
    // "01:02:37" is 62000 + (37000 + 74) / 75 = 62494 ms, and 62494 * 75 / 1000 is frame 4687,
    // again 01:02:37; rounding down to 62493 would give frame 36.
    const std::uint64_t ms =
        (minutes * 60 + seconds) * 1000 + (frames * 1000 + kCueFramesPerSecond - 1) / kCueFramesPerSecond;
    if (ms > UINT32_MAX)
        return std::nullopt;
    return ms;
}

// The rest of a line after its keyword, without quotes around it.
std::string value_of(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const auto first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    rest = rest.substr(first);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
        rest.pop_back();
    if (rest.size() >= 2 && rest.front() == '"') {
        // The last quote closes the value, so quotes inside it are kept and anything after it is
        // dropped. With only the opening quote, close is 0 and the whole remainder is the value.
        const auto close = rest.rfind('"');
        return close > 0 ? rest.substr(1, close - 1) : rest.substr(1);
    }
    return rest;
}

bool is_utf8(const std::string& text)
{
    for (std::size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        // The lead byte's high bits give the sequence length, 0 for a byte that cannot start one.
        // A Windows-1252 0xE9 followed by a space claims three bytes, but the space is no
        // continuation byte, so the text is not UTF-8.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || k + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[k + i]) & 0xC0) != 0x80)
                return false;
        k += length;
    }
    return true;
}

// A cue sheet as UTF-8: most cue tools on Windows write Windows-1252 (of
// which Latin-1 is a part), so a sheet that is not UTF-8 is read as that,
// through the C library's iconv; a byte it leaves undefined becomes U+FFFD.
std::string as_utf8(const std::string& text)
{
    if (is_utf8(text))
        return text;
    const iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
    if (convert == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    // iconv advances a non-const input pointer, so it works on a copy.
    std::string in = text;
    char* from = in.data();
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(convert, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // E2BIG only means the buffer is full: its contents are already appended and the next
        // round continues with an empty one. On any other error one input byte is skipped, without
        // which the loop would not end.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            ++from;
            --left;
        }
    }
    iconv_close(convert);
    return out;
}

}  // namespace

Result<bool> write_text_file(const std::string& path, const std::string& text)
{
    Result<std::unique_ptr<FileSink>> sink = FileSink::create(path);
    if (!sink)
        return Result<bool>::failure("cannot write '" + path + "': " + sink.error());
    std::unique_ptr<FileSink> file = sink.take();
    // The save counts only when finish succeeds as well as the write.
    if (!file->write(text.data(), text.size()) || !file->finish())
        return Result<bool>::failure("cannot write '" + path + "': " + file->error());
    return true;
}

Result<std::string> read_text_file(const std::string& path)
{
    constexpr std::uint64_t kLargest = 1 << 20;
    Result<std::shared_ptr<File>> opened = File::open_for_reading(path);
    if (!opened)
        return Result<std::string>::failure(opened.error());
    const std::shared_ptr<File> file = opened.take();
    // Checked before the string is allocated, so an oversized file costs no memory.
    if (file->size() > kLargest)
        return Result<std::string>::failure("'" + path + "' is too large for a cue sheet");
    std::string text(static_cast<std::size_t>(file->size()), '\0');
    if (!text.empty() && !file->read_exact(0, text.data(), text.size()))
        return Result<std::string>::failure("cannot read '" + path + "'");
    return text;
}

Result<std::vector<CueTrack>> read_cue_sheet_file(const std::string& path)
{
    Result<std::string> text = read_text_file(path);
    if (!text)
        return Result<std::vector<CueTrack>>::failure_of(text);
    return read_cue_sheet(text.take());
}

std::string cue_time(std::uint64_t ms)
{
    // Whole frames first, then split: 62494 ms is 4687 frames, which is 62 s and 37 frames, or
    // "01:02:37". The two-digit width is a minimum, so minutes past 99 print in full.
    const std::uint64_t frames = ms * kCueFramesPerSecond / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu",
                  static_cast<unsigned long long>(frames / kCueFramesPerSecond / 60),
                  static_cast<unsigned long long>(frames / kCueFramesPerSecond % 60),
                  static_cast<unsigned long long>(frames % kCueFramesPerSecond));
    return text;
}

std::string cue_file_reference(const std::string& audio_path, const std::string& cue_path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path audio = fs::absolute(audio_path, error).lexically_normal();
    const fs::path folder = fs::absolute(cue_path, error).lexically_normal().parent_path();
    // Works on the path text alone, after both paths are made absolute. Audio /m/show/a.mp3 with a
    // sheet in /m/cue gives "../show/a.mp3". The result is empty when no relative path exists, as
    // between two Windows drives, and the bare file name is used instead.
    const fs::path relative = audio.lexically_relative(folder);
    return error || relative.empty() ? fs::path(audio_path).filename().string() : relative.generic_string();
}

std::string write_cue_sheet(const std::string& audio_file_name, const std::vector<CueTrack>& tracks,
                            const CueDisc& disc)
{
    std::string sheet;
    if (!disc.performer.empty())
        sheet += "PERFORMER " + quoted(disc.performer) + "\n";
    if (!disc.title.empty())
        sheet += "TITLE " + quoted(disc.title) + "\n";
    sheet += "FILE " + quoted(audio_file_name) + " MP3\n";
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", k + 1);
        sheet += std::string("  TRACK ") + number + " AUDIO\n";
        sheet += "    TITLE " + quoted(tracks[k].title) + "\n";
        sheet += "    INDEX 01 " + cue_time(tracks[k].start_ms) + "\n";
    }
    return sheet;
}

Result<std::vector<CueTrack>> read_cue_sheet(const std::string& text)
{
    using Tracks = Result<std::vector<CueTrack>>;
    std::vector<CueTrack> tracks;
    // Runs parallel to tracks and records which have had their INDEX 01, since a start_ms of 0 is
    // also a valid time.
    std::vector<bool> indexed;
    // Any line ending (CR LF, LF or a lone CR), and no byte order mark.
    std::string clean = as_utf8(text);
    if (clean.rfind("\xEF\xBB\xBF", 0) == 0)
        clean.erase(0, 3);
    // The CR of a CR LF pair is erased and a lone CR becomes LF, so every ending counts as one
    // line and the numbers in error messages match the sheet.
    for (std::size_t at = 0; (at = clean.find('\r', at)) != std::string::npos;) {
        if (at + 1 < clean.size() && clean[at + 1] == '\n')
            clean.erase(at, 1);
        else
            clean[at++] = '\n';
    }
    std::istringstream lines(clean);
    std::size_t line_number = 0;
    std::size_t files = 0;
    for (std::string line; std::getline(lines, line);) {
        ++line_number;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        // Keywords match in any letter case. Blank lines and unknown keywords fall through all the
        // tests below and are ignored.
        std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const std::string at = "line " + std::to_string(line_number) + ": ";
        if (keyword == "FILE" && ++files > 1) {
            // Tracks of two files cannot all be times of one.
            return Tracks::failure(at + "a second FILE: the sheet describes more than one audio file");
        }
        if (keyword == "TRACK") {
            tracks.emplace_back();
            indexed.push_back(false);
        } else if (keyword == "TITLE" && !tracks.empty()) {
            tracks.back().title = value_of(words);
        } else if (keyword == "INDEX" && !tracks.empty()) {
            std::string number, time;
            words >> number >> time;
            if (number != "01" && number != "1")
                continue;  // pregaps (00) and further indexes
            const auto ms = parse_cue_time(time);
            if (!ms)
                return Tracks::failure(at + "not a cue time: '" + time + "' (mm:ss:ff)");
            // If a track repeats INDEX 01, the last one wins.
            tracks.back().start_ms = *ms;
            indexed.back() = true;
        }
    }
    if (tracks.empty())
        return Tracks::failure("the cue sheet has no TRACK");
    // Checked after the loop because an INDEX may come anywhere before the next TRACK. The number
    // reported is the track's position, not the number on its TRACK line.
    for (std::size_t k = 0; k < tracks.size(); ++k)
        if (!indexed[k])
            return Tracks::failure("track " + std::to_string(k + 1) + " has no INDEX 01");
    return tracks;
}

}  // namespace sondrel
