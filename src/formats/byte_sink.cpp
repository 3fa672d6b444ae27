#include "formats/byte_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sondrel {

std::unique_ptr<FileSink> FileSink::create(const std::string& path, std::string* why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<FileSink>(new FileSink(fd));
}

FileSink::~FileSink()
{
    close();
}

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
}

bool FileSink::write(const void* bytes, std::size_t count)
{
    if (failed_ || fd_ < 0)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (buffer_.size() + count > kBufferBytes && !flush())
        return false;
    if (count >= kBufferBytes)
        return write_all(p, count) || (failed_ = true, false);
    buffer_.insert(buffer_.end(), p, p + count);
    return true;
}

bool FileSink::flush()
{
    if (buffer_.empty())
        return !failed_;
    const bool ok = write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!ok)
        failed_ = true;
    return ok;
}

bool FileSink::write_all(const std::uint8_t* p, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileSink::write_at(std::uint64_t offset, const void* bytes, std::size_t count)
{
    if (!flush())
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileSink::sync()
{
    return fd_ >= 0 && flush() && ::fsync(fd_) == 0;
}

bool FileSink::close()
{
    if (fd_ < 0)
        return !failed_;
    const bool flushed = flush();
    const int result = ::close(fd_);
    fd_ = -1;
    return flushed && result == 0;
}

}  // namespace sondrel
