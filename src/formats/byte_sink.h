#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stream/result.h"

namespace sondrel {

// Where a written stream goes. write_at rewrites bytes already written.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* bytes, std::size_t count) = 0;
    virtual bool write_at(std::uint64_t offset, const void* bytes, std::size_t count) = 0;
    // Everything written is in place, on stable storage.
    virtual bool finish() { return true; }
    // Why the last write or finish failed, for the user.
    virtual std::string error() const { return {}; }
};

// A file written in place of a target: into a temporary file of its own,
// created new and exclusively in the target's folder, that finish() makes
// durable and renames over the target. Until then the target is untouched,
// and a sink dropped unfinished removes its temporary file again; no file of
// any other name is ever opened for writing, truncated or removed. A
// symlinked target is written through to the file it names; a file that is
// replaced keeps its permission bits and, where the user may set them, its
// owner (root) and group. Writes are gathered in a buffer, so a frame is not a system call.
// While one lives on a thread, the files finished there put off their
// folder's sync until it goes; then each folder is synced once (the parts
// of a split: one sync for all, after the last is in place).
class FolderSyncBatch {
public:
    FolderSyncBatch();
    ~FolderSyncBatch();
    FolderSyncBatch(const FolderSyncBatch&) = delete;
    FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

private:
    friend class FileSink;
    FolderSyncBatch* outer_;
    std::vector<std::string> folders_;
};

class FileSink : public ByteSink {
public:
    // Fails, saying why, when the target cannot be replaced (not a regular
    // file, read-only, a link to nothing, a folder that refuses a new
    // file). names gives the six letters of each temporary name to try
    // (tests make them foreseeable); by default they are random.
    using TemporaryNames = std::function<std::string()>;
    static Result<std::unique_ptr<FileSink>> create(const std::string& target, const TemporaryNames& names = {});
    // Whether saves may replace a file whose owner made it read-only (the
    // command line's --force, the editor once the user said so); off at start.
    static void set_replaces_read_only(bool replaces);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(const void* bytes, std::size_t count) override;
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t count) override;
    bool finish() override;
    std::string error() const override { return error_; }

    // The new file written beside the target until finish() puts it in place.
    const std::string& temporary_path() const { return temporary_; }

private:
    FileSink(int fd, std::string target, std::string temporary, bool replaces, unsigned mode, unsigned owner,
             unsigned group);
    bool flush();
    bool write_all(const std::uint8_t* bytes, std::size_t count);
    bool fail_with_errno();
    void discard();

    int fd_;
    std::string target_;
    std::string temporary_;
    bool replaces_;  // the target exists: its mode and group carry over
    unsigned mode_;
    unsigned owner_;
    unsigned group_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t appended_ = 0;        // bytes written at the end so far
    std::uint64_t writeback_from_ = 0;  // where writeback was last started
    bool failed_ = false;
    bool finished_ = false;
    int cleanup_slot_ = -1;  // where a signal handler finds the temporary file
    std::string error_;
};

}  // namespace sondrel
