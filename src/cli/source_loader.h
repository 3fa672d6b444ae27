#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/marker_record.h"
#include "formats/stream_scanner.h"

namespace sondrel::cli {

// A file opened and scanned for the command line, holding its source until
// it goes out of scope.
class LoadedSource {
public:
    LoadedSource() = default;
    ~LoadedSource();
    LoadedSource(const LoadedSource&) = delete;
    LoadedSource& operator=(const LoadedSource&) = delete;

    // False, with the reason in error(), when the file cannot be opened.
    bool load(const std::string& path);

    const FrameSource& source() const { return *source_; }
    const std::vector<MarkerRecord>& markers() const { return markers_; }
    Container container() const { return scanner_.container(); }
    bool uses_stored_table() const { return scanner_.uses_stored_table(); }
    const std::string& error() const { return scanner_.open_error(); }

private:
    StreamScanner scanner_;
    FrameSource* source_ = nullptr;
    std::vector<MarkerRecord> markers_;
};

// Prints the message for a file that cannot be opened; returns exit code 1.
int report_open_failure(const std::string& path, const std::string& why);

}  // namespace sondrel::cli
