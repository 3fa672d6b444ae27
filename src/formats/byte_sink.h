#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sondrel {

// Where a written stream goes. write_at rewrites bytes already written.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* bytes, std::size_t count) = 0;
    virtual bool write_at(std::uint64_t offset, const void* bytes, std::size_t count) = 0;
    // Everything written is on stable storage and the sink is closed.
    virtual bool finish() { return true; }
};

// A new file, created (or truncated) for writing. Writes are gathered in a
// buffer, so a frame is not a system call.
class FileSink : public ByteSink {
public:
    static std::unique_ptr<FileSink> create(const std::string& path, std::string* why = nullptr);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(const void* bytes, std::size_t count) override;
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t count) override;
    // fsync, so a rename over a target can follow safely.
    bool sync();
    bool close();
    bool finish() override { return sync() && close(); }

private:
    explicit FileSink(int fd) : fd_(fd) {}
    bool flush();
    bool write_all(const std::uint8_t* bytes, std::size_t count);
    int fd_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

}  // namespace sondrel
