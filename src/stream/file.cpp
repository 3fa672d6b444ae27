/*
 * Opens regular files and serves positioned reads from them, remembering device, inode and size as
 * the file's identity. A file normally holds one descriptor until destruction; after
 * open_only_while_read it may rest without one, and the next read_at gets it back through
 * descriptor(), which reopens the path and compares the identity. The mutex guards closing and
 * reopening, while the atomic descriptor lets reads of an open file go without it.
 */
#include "stream/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sondrel {

Result<std::shared_ptr<File>> File::open_for_reading(const std::string& path)
{
    auto fail = [](const char* reason) { return Result<std::shared_ptr<File>>::failure(reason); };
    // Non-blocking, so a FIFO or a device cannot hold the open; only a
    // regular file is kept, and it is read blocking as usual.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
    }
    // Only the non-blocking flag is cleared; the other status flags are written back as they were.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(std::strerror(error));
    }
    return {std::shared_ptr<File>(new File(fd, static_cast<std::uint64_t>(st.st_size), path, st.st_dev, st.st_ino))};
}

File::File(int fd, std::uint64_t size, std::string path, std::uint64_t device, std::uint64_t inode)
    : fd_(fd), device_(device), inode_(inode), size_(size), path_(std::move(path))
{
}

bool File::is_same_file(const std::string& path) const
{
    // stat follows symbolic links, so a link to the file compares equal; a path that cannot be
    // examined counts as a different file.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void File::open_only_while_read() const
{
    // Set before rest(), which returns at once for files without this flag.
    reopened_on_demand_ = true;
    rest();
}

void File::rest() const
{
    if (!reopened_on_demand_)
        return;
    const std::lock_guard<std::mutex> lock(reopen_);
    // The exchange hands the descriptor to one caller, so a repeated rest() finds -1 and closes
    // nothing.
    if (const int fd = fd_.exchange(-1); fd >= 0)
        ::close(fd);
}

int File::descriptor() const
{
    if (const int fd = fd_; fd >= 0) [[likely]]
        return fd;
    // Several readers may find the file resting at once; the first to get the lock reopens it, and
    // the others find its descriptor in the second check instead of opening their own.
    const std::lock_guard<std::mutex> lock(reopen_);
    if (fd_ >= 0)
        return fd_;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    // A failed open is tested first, so fstat never sees -1. The size must match too, as size()
    // keeps reporting the length measured at the first open.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_ ||
        static_cast<std::uint64_t>(st.st_size) != size_ || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        // One error for every cause, a removed path as well as a replaced file, set after close so
        // that it is the value the caller sees.
        errno = ESTALE;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    return fd;
}

std::int64_t File::read_at(std::uint64_t offset, void* buffer, std::size_t count) const
{
    auto* out = static_cast<unsigned char*>(buffer);
    const int fd = descriptor();
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < count) {
        // pread may deliver less than asked, so the loop continues behind what has arrived until
        // count is reached or a read returns 0 at the end of the file.
        ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already placed in the buffer are not reported once a later read fails.
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool File::read_exact(std::uint64_t offset, void* buffer, std::size_t count) const
{
    return read_at(offset, buffer, count) == static_cast<std::int64_t>(count);
}

}  // namespace sondrel
