#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "stream/result.h"

namespace sondrel {

// A read-only POSIX file descriptor. Every read is positioned (pread), so one
// open file can serve any number of readers, each keeping its own offset.
class File {
public:
    // Opens a regular file for reading; fails, saying why, when it cannot be
    // opened, is not a regular file, or cannot be measured.
    static Result<std::shared_ptr<File>> open_for_reading(const std::string& path);

    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes read (fewer at the end of the file); -1 on a read error.
    std::int64_t read_at(std::uint64_t offset, void* buffer, std::size_t count) const;

    // Reads exactly count bytes or reports false.
    bool read_exact(std::uint64_t offset, void* buffer, std::size_t count) const;

    // Whether path names this very file (same device and inode), through
    // any links.
    bool is_same_file(const std::string& path) const;

    // For a command line holding thousands of inputs: the descriptor is let
    // go now and whenever rest() is called, and a read opens the path again,
    // reading only if it still names this very file (same device, inode and
    // size); a file replaced or removed meanwhile then fails to read, as a
    // source that changed. Other files keep their descriptor all their life.
    void open_only_while_read() const;
    void rest() const;

    // Length measured at open time, in bytes.
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    File(int fd, std::uint64_t size, std::string path, std::uint64_t device, std::uint64_t inode);
    // The descriptor (-1 while a file opened only while read rests).
    int descriptor() const;
    mutable std::atomic<int> fd_;
    mutable std::atomic<bool> reopened_on_demand_{false};
    mutable std::mutex reopen_;
    std::uint64_t device_;
    std::uint64_t inode_;
    std::uint64_t size_;
    std::string path_;
};

}  // namespace sondrel
