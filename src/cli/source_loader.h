#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/clipboard.h"
#include "document/document_host.h"
#include "audio/loudness_meter.h"
#include "document/sondrel_doc.h"

namespace sondrel::cli {

// The command line's documents share one host (messages to standard error,
// every question answered OK) and one in-process clipboard.
struct Session {
    // Quiet: the commands say themselves what went wrong.
    HeadlessHost host{MessageAnswer::ok, false};
    InProcessClipboard clipboard;

    // Opens and scans path as a document; fails, saying why, when it cannot
    // be opened or its scan stopped short.
    Result<std::unique_ptr<CSondrelDoc>> open(const std::string& path);
    // Reads the file only until its frames start at ms or number frames
    // (a document to take ranges from, never to save).
    Result<std::unique_ptr<CSondrelDoc>> open_first_part(const std::string& path, std::uint64_t ms, std::uint32_t frames);
    std::unique_ptr<CSondrelDoc> empty() { return std::make_unique<CSondrelDoc>(host, clipboard); }
};

struct RangeSpec;
// The document frames a range names, or false when it names none.
bool resolve_range(const CSondrelDoc& doc, const RangeSpec& range, std::uint32_t& first, std::uint32_t& last);

// Prints the message for a file that cannot be opened; returns exit code 1.
int report_open_failure(const std::string& path, const std::string& why);

// The frames a RANGE text names, the whole document for an empty one;
// false, having said why, when it names none.
bool frames_of(const CSondrelDoc& doc, const std::string& text, std::uint32_t& first, std::uint32_t& last);
// Measures frames first..last, counting up on a terminal.
Result<std::optional<Loudness>> measure(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last);
// Saves the document to out; 1, having said why, when that fails.
int save_or_say_why(CSondrelDoc& doc, const std::string& out);
// How a cut or join placed its joins: whether --fit-seams was given, and
// the joins it moved.
struct JoinFitting {
    bool on = false;
    std::vector<CSondrelDoc::MovedJoin> moved;
};
// As save_or_say_why, and tells what was written (frames, length), each
// join moved and each frame the save had to add; 1 for a document with no
// frames.
int save_and_tell(CSondrelDoc& result, const std::string& out, const JoinFitting& fitting = {});

}  // namespace sondrel::cli
