#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "cli/commands.h"
#include "cli/source_loader.h"
#include "document/display_text.h"
#include "document/pause_finder.h"
#include "formats/cue_sheet.h"

namespace sondrel::cli {
namespace {

constexpr int kUsageError = 2;

struct Part {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::string name;
    std::string path;
};

// A name from a marker or a cue sheet as one file name's worth of text: no
// folder separators, no control characters.
std::string file_name_text(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += c == '/' || (static_cast<unsigned char>(c) < 0x20) ? '-' : c;
    return out;
}

// {n}, {n:02} (n with at least that many digits), {N} (the parts) and {name}.
Result<std::string> expand(const std::string& pattern, std::size_t n, std::size_t total, const std::string& name)
{
    std::string out;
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
            out += file_name_text(name);
        } else if (field == "N") {
            out += std::to_string(total);
        } else if (field == "n" || field.rfind("n:", 0) == 0) {
            const std::string digits = std::to_string(n);
            const std::size_t width = field == "n" ? 0 : std::strtoul(field.c_str() + 2, nullptr, 10);
            out += std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
        } else {
            return Result<std::string>::failure("unknown field {" + field + "} in the pattern ({n}, {n:02}, {N}, {name})");
        }
        at = close + 1;
    }
    return out;
}

std::vector<std::string> comma_separated(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    return parts;
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

int run_split(const SplitOptions& options)
{
    Session session;
    auto opened = session.open(options.path);
    if (!opened)
        return report_open_failure(options.path, opened.error());
    auto doc = opened.take();
    const std::uint32_t count = doc->GetFrameCount();
    if (count == 0) {
        std::cerr << "sondrel-cli: '" << options.path << "' holds no Layer III frames\n";
        return 1;
    }
    // Where parts start (the first always at frame 0), with their names.
    std::map<std::uint32_t, std::string> starts;
    if (!options.at.empty()) {
        for (const std::string& time : comma_separated(options.at)) {
            const auto ms = parse_time_ms(time, true);
            if (!ms) {
                std::cerr << "sondrel-cli: not a time: '" << time << "'\n";
                return kUsageError;
            }
            starts.emplace(doc->FirstFrameStartingAt(*ms), "");
        }
    } else if (!options.every.empty()) {
        const auto step = parse_time_ms(options.every, true);
        if (!step || *step == 0) {
            std::cerr << "sondrel-cli: not a length: '" << options.every << "'\n";
            return kUsageError;
        }
        for (std::uint64_t t = *step; t < doc->GetTimeAt(count); t += *step)
            starts.emplace(doc->FirstFrameStartingAt(t), "");
    } else if (options.at_markers) {
        for (const MarkerRecord& m : doc->markers())
            starts.emplace(static_cast<std::uint32_t>(std::max(m.position, 0)), m.name);
    } else if (options.at_pauses) {
        for (const Pause& pause : FindPauses(*doc, PauseRule{}))
            starts.emplace(doc->FirstFrameStartingAt((pause.start_ms + pause.end_ms) / 2, pause.first), "");
    }
    starts.emplace(0, "");
    starts.erase(starts.lower_bound(count), starts.end());

    std::vector<Part> parts;
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const auto next = std::next(it);
        parts.push_back({it->first, next == starts.end() ? count - 1 : next->first - 1, it->second, {}});
    }
    std::set<std::string> paths;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Part& part = parts[k];
        if (part.name.empty())
            part.name = "Part " + std::to_string(k + 1);
        Result<std::string> path = expand(options.pattern, k + 1, parts.size(), part.name);
        if (!path) {
            std::cerr << "sondrel-cli: " << path.error() << "\n";
            return kUsageError;
        }
        part.path = path.take();
        if (!paths.insert(part.path).second) {
            std::cerr << "sondrel-cli: the pattern gives two parts the name '" << part.path
                      << "' (use {n} or {name})\n";
            return kUsageError;
        }
        if (same_file(part.path, options.path)) {
            std::cerr << "sondrel-cli: part " << k + 1 << " would replace '" << options.path << "' itself\n";
            return kUsageError;
        }
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& part = parts[k];
        if (terminal)
            std::cerr << "\rsplitting: part " << k + 1 << " of " << parts.size() << std::flush;
        auto piece = session.empty();
        doc->CopyToClipboard(part.first, part.last);
        if (piece->PasteFromClipboard(0) != part.last - part.first + 1) {
            std::cerr << "\nsondrel-cli: part " << k + 1 << " ('" << part.path << "'): its frames cannot be taken\n";
            return 1;
        }
        piece->SetPartTags({part.name, std::to_string(k + 1) + "/" + std::to_string(parts.size())});
        if (!piece->OnSaveDocument(part.path)) {
            std::cerr << (terminal ? "\n" : "") << "sondrel-cli: part " << k + 1 << " ('" << part.path
                      << "'): " << piece->SaveError() << "\n";
            return 1;
        }
        const std::uint32_t ms = piece->GetTimeAt(piece->GetFrameCount());
        std::cout << "wrote " << part.path << ": " << piece->GetFrameCount() << " frames, " << format_time_ms(ms)
                  << "\n";
    }
    if (terminal)
        std::cerr << "\r" << std::string(40, ' ') << "\r" << std::flush;
    if (!options.cue.empty()) {
        std::vector<CueTrack> tracks;
        for (const Part& part : parts)
            tracks.push_back({doc->GetTimeAt(part.first), part.name});
        const Result<bool> written =
            write_text_file(options.cue, write_cue_sheet(std::filesystem::path(options.path).filename(), tracks));
        if (!written) {
            std::cerr << "sondrel-cli: " << written.error() << "\n";
            return 1;
        }
        std::cout << "wrote " << options.cue << ": " << tracks.size() << " tracks\n";
    }
    return 0;
}

}  // namespace sondrel::cli
