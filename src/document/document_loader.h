#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/frame_ref.h"
#include "document/job_progress.h"
#include "formats/marker_record.h"
#include "formats/stream_scanner.h"

namespace sondrel {

// Loads one file into a document's frame list: opens it (taking an L3-RIFF
// file's markers), scans it, and keeps what went wrong for the user. The
// scan may run on a worker: it touches only the list it fills and the job.
class DocumentLoader {
public:
    DocumentLoader();
    ~DocumentLoader();
    DocumentLoader(const DocumentLoader&) = delete;
    DocumentLoader& operator=(const DocumentLoader&) = delete;

    // False when the file cannot be opened (open_error says why).
    bool open(const std::string& path, std::vector<MarkerRecord>& markers);
    // Before scan: read frames only until they start at ms, or until there
    // are frames frames (a document of the first part of a file).
    void limit(std::uint64_t ms, std::uint32_t frames);
    bool limited() const { return limited_; }
    // Whether a file is open and not yet let go.
    bool opened() const;
    std::uint64_t file_bits() const;

    // Appends the file's frames to frames, their ends edit points, the
    // source named by path. Progress and Cancel go through job.
    void scan(FrameList& frames, JobProgress& job, const std::string& path);
    // From here on the frame list alone keeps the source.
    void release_source();

    const std::string& open_error() const;
    // Why the scan stopped before the end (the list is then to be dropped).
    const std::string& scan_error() const;
    bool cancelled() const;
    const std::string& stored_table_problem() const;
    Container container() const;
    bool uses_stored_table() const;

private:
    class Scanner;
    std::unique_ptr<Scanner> scanner_;
    bool limited_ = false;
};

}  // namespace sondrel
