#include "formats/byte_sink.h"

#include "formats/temporary_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sondrel {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;
// Writeback starts once so much more has been written: the fsync before
// the rename then finds little left to wait for.
constexpr std::uint64_t kWritebackBytes = 2 * 1024 * 1024;
constexpr int kNameAttempts = 100;

std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::atomic<bool> g_replace_read_only{false};

// Six letters no other process can foresee, as mkostemp picks them.
std::string random_letters()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char noise[6];
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        std::random_device device;
        for (unsigned char& n : noise)
            n = static_cast<unsigned char>(device());
    }
    std::string letters;
    for (unsigned char n : noise)
        letters += kLetters[n % (sizeof kLetters - 1)];
    return letters;
}

// The file a save to target replaces: the target itself, or the file its
// symbolic links lead to. Fails for anything but a regular file or a name
// that is free, for a file the user may not write, and for a link that
// leads nowhere.
struct ReplacedFile {
    std::string path;
    bool exists = false;
    unsigned owner = 0;
    unsigned mode = 0;  // permission bits, of an existing file
    unsigned group = 0;
};

Result<ReplacedFile> resolve_target(const std::string& target)
{
    using Resolved = Result<ReplacedFile>;
    ReplacedFile file;
    file.path = target;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Resolved::failure(std::strerror(errno));
        return file;
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real)
            return Resolved::failure(errno == ENOENT ? "a symbolic link to a file that does not exist"
                                                     : std::strerror(errno));
        file.path = real;
        std::free(real);
        if (::stat(file.path.c_str(), &st) != 0)
            return Resolved::failure(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode))
        return Resolved::failure(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    // A save could replace a file its owner made read-only: it does not,
    // even for root, unless told to.
    const uid_t me = ::geteuid();
    const bool read_only = (st.st_mode & S_IWUSR) == 0;
    if (read_only && !g_replace_read_only)
        return Resolved::failure(std::string(std::strerror(EACCES)) + " (the file is read-only)");
    // Told to, its owner (or root) replaces a read-only file; any other file
    // only who may write it.
    const bool may = read_only ? (me == 0 || st.st_uid == me) : ::access(file.path.c_str(), W_OK) == 0;
    if (!may)
        return Resolved::failure(errno == EACCES || read_only
                                     ? std::string(std::strerror(EACCES)) + " (the file is not yours to write)"
                                     : std::strerror(errno));
    // In a sticky folder only a file's owner (or the folder's) may replace
    // it: said now, not after the whole file is written.
    struct stat folder {};
    if (::stat(folder_of(file.path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && me != 0 &&
        st.st_uid != me && folder.st_uid != me)
        return Resolved::failure(std::string(std::strerror(EPERM)) +
                                 " (the folder is sticky and the file belongs to another user)");
    file.exists = true;
    file.mode = st.st_mode & 07777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
    return file;
}

// The batch whose folders wait for their sync, on this thread.
thread_local FolderSyncBatch* current_batch = nullptr;

// Makes a rename durable: the folder's entry is on disk too.
void sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void FileSink::set_replaces_read_only(bool replaces)
{
    g_replace_read_only = replaces;
}

Result<std::unique_ptr<FileSink>> FileSink::create(const std::string& target, const TemporaryNames& names)
{
    using Created = Result<std::unique_ptr<FileSink>>;
    Result<ReplacedFile> resolved = resolve_target(target);
    if (!resolved)
        return Created::failure_of(resolved);
    const ReplacedFile& replaced = *resolved;
    // A file that replaces another is private until it takes the other's mode.
    const mode_t mode = replaced.exists ? 0600 : 0666;
    const std::string folder = folder_of(replaced.path);
    // ".NAME.XXXXXX.tmp" says whose it is; beside a name too long for that
    // (any name of up to NAME_MAX bytes is legal) a short one of our own.
    const std::string name = name_of(replaced.path);
    constexpr std::size_t kAddedBytes = std::char_traits<char>::length("..XXXXXX.tmp");
    const std::string stem = folder + "/." + (name.size() + kAddedBytes <= NAME_MAX ? name : "sondrel") + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temporary = stem + (names ? names() : random_letters()) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return {std::unique_ptr<FileSink>(new FileSink(fd, replaced.path, std::move(temporary), replaced.exists,
                                                           replaced.mode, replaced.owner, replaced.group))};
        if (errno != EEXIST)
            break;
    }
    std::string why = std::strerror(errno);
    if (errno == EACCES)
        why += " (a save makes a new file in the folder '" + folder + "')";
    return Created::failure(why);
}

FileSink::FileSink(int fd, std::string target, std::string temporary, bool replaces, unsigned mode, unsigned owner,
                   unsigned group)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)), replaces_(replaces), mode_(mode),
      owner_(owner), group_(group), cleanup_slot_(note_temporary_file(temporary_.c_str()))
{
}

FileSink::~FileSink()
{
    if (!finished_)
        discard();
}

void FileSink::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Only the file this sink created, under the name it made for it.
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    forget_temporary_file(cleanup_slot_);
    cleanup_slot_ = -1;
}

bool FileSink::fail_with_errno()
{
    if (!failed_)
        error_ = std::strerror(errno);
    failed_ = true;
    return false;
}

bool FileSink::write(const void* bytes, std::size_t count)
{
    if (failed_ || fd_ < 0)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (buffer_.size() + count > kBufferBytes && !flush())
        return false;
    if (count >= kBufferBytes)
        return write_all(p, count);
    buffer_.insert(buffer_.end(), p, p + count);
    return true;
}

bool FileSink::flush()
{
    if (failed_)
        return false;
    if (buffer_.empty())
        return true;
    const bool ok = write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool FileSink::write_all(const std::uint8_t* p, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail_with_errno();
        if (n == 0) {
            errno = ENOSPC;
            return fail_with_errno();
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        appended_ += static_cast<std::uint64_t>(n);
    }
    if (appended_ - writeback_from_ >= kWritebackBytes) {
        // Only a hint: a file system that cannot take it syncs at the end.
        ::sync_file_range(fd_, static_cast<off_t>(writeback_from_), static_cast<off_t>(appended_ - writeback_from_),
                          SYNC_FILE_RANGE_WRITE);
        writeback_from_ = appended_;
    }
    return true;
}

bool FileSink::write_at(std::uint64_t offset, const void* bytes, std::size_t count)
{
    if (fd_ < 0 || !flush())
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail_with_errno();
        if (n == 0) {
            errno = ENOSPC;
            return fail_with_errno();
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileSink::finish()
{
    if (finished_)
        return true;
    bool ok = fd_ >= 0 && flush();
    if (ok && replaces_) {
        // Owner and group first: changing them may clear set-id bits that the
        // mode then restores. Only root may give a file away; a user keeps
        // the group where it is one of theirs, else the file gets their own.
        if (::fchown(fd_, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group_)) != 0) {
        }
        ok = ::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 || fail_with_errno();
    }
    ok = ok && (::fsync(fd_) == 0 || fail_with_errno());
    if (ok) {
        const int result = ::close(fd_);
        fd_ = -1;
        ok = result == 0 || fail_with_errno();
    }
    // The target is replaced in one step, never removed first.
    ok = ok && (::rename(temporary_.c_str(), target_.c_str()) == 0 || fail_with_errno());
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    forget_temporary_file(cleanup_slot_);
    cleanup_slot_ = -1;
    finished_ = true;
    const std::string folder = folder_of(target_);
    if (FolderSyncBatch* batch = current_batch) {
        if (std::find(batch->folders_.begin(), batch->folders_.end(), folder) == batch->folders_.end())
            batch->folders_.push_back(folder);
    } else {
        sync_folder(folder);
    }
    return true;
}

FolderSyncBatch::FolderSyncBatch() : outer_(current_batch)
{
    current_batch = this;
}

FolderSyncBatch::~FolderSyncBatch()
{
    current_batch = outer_;
    for (const std::string& folder : folders_)
        sync_folder(folder);
}

}  // namespace sondrel
