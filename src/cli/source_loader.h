#pragma once

#include <memory>
#include <string>

#include "document/clipboard.h"
#include "document/document_host.h"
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

}  // namespace sondrel::cli
