#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "formats/byte_sink.h"
#include "stream/file.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::string& path)
{
    const auto bytes = test::read_file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

void put_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool save(const std::string& target, const std::string& text, std::string* why = nullptr)
{
    Result<std::unique_ptr<FileSink>> created = FileSink::create(target);
    if (!created) {
        if (why)
            *why = created.error();
        return false;
    }
    FileSink& sink = **created;
    const bool ok = sink.write(text.data(), text.size()) && sink.finish();
    if (!ok && why)
        *why = sink.error();
    return ok;
}

TEST(FileSink, ReplacesTheTargetAndTouchesNoOtherName)
{
    // The names the old ".TMP" scheme opened, truncated and removed: a file
    // by that name is someone's, and a link by that name leads to a victim.
    test::TempFile folder;
    const std::string target = folder.folder() + "/show.mp3";
    put_text(target, "old");
    put_text(target + ".TMP", "precious");
    put_text(folder.folder() + "/victim.txt", "victim");
    fs::create_symlink("victim.txt", folder.folder() + "/show.mp3.tmp");

    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ(text_of(target), "new");
    EXPECT_EQ(text_of(target + ".TMP"), "precious");
    EXPECT_EQ(text_of(folder.folder() + "/victim.txt"), "victim");
    EXPECT_EQ(test::folder_entries(folder.folder()),
              (std::vector<std::string>{"show.mp3", "show.mp3.TMP", "show.mp3.tmp", "victim.txt"}));
}

TEST(FileSink, ATemporaryNameThatIsTakenIsNeverOpened)
{
    // The first name tried is someone's file, the second a link to a
    // victim: both are passed over for the third, which is free.
    test::TempFile folder;
    const std::string dir = folder.folder() + "/";
    put_text(dir + "show.mp3", "old");
    put_text(dir + ".show.mp3.AAAAAA.tmp", "precious");
    put_text(dir + "victim.txt", "victim");
    fs::create_symlink("victim.txt", dir + ".show.mp3.BBBBBB.tmp");
    const char* letters[] = {"AAAAAA", "BBBBBB", "CCCCCC"};
    std::size_t next = 0;
    auto created = FileSink::create(dir + "show.mp3", [&] { return std::string(letters[next++]); });
    ASSERT_TRUE(created);
    std::unique_ptr<FileSink> sink = created.take();
    EXPECT_EQ(sink->temporary_path(), dir + ".show.mp3.CCCCCC.tmp");
    ASSERT_TRUE(sink->write("new", 3) && sink->finish());
    EXPECT_EQ(text_of(dir + "show.mp3"), "new");
    EXPECT_EQ(text_of(dir + ".show.mp3.AAAAAA.tmp"), "precious");
    EXPECT_EQ(text_of(dir + "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(dir + ".show.mp3.BBBBBB.tmp"));
}

TEST(FileSink, AnUnfinishedSinkLeavesTheTargetAndNoTemporary)
{
    test::TempFile folder;
    const std::string target = folder.folder() + "/show.mp3";
    put_text(target, "old");
    {
        std::unique_ptr<FileSink> sink = FileSink::create(target).take();
        ASSERT_TRUE(sink);
        ASSERT_TRUE(sink->write("half", 4));
        EXPECT_EQ(fs::path(sink->temporary_path()).parent_path(), fs::path(folder.folder()));
    }
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(test::folder_entries(folder.folder()), (std::vector<std::string>{"show.mp3"}));
}

TEST(FileSink, ASymlinkedTargetIsWrittenThroughAndStaysALink)
{
    test::TempFile folder;
    fs::create_directory(folder.folder() + "/music");
    const std::string real = folder.folder() + "/music/show.mp3";
    put_text(real, "old");
    const std::string link = folder.folder() + "/show.mp3";
    fs::create_symlink("music/show.mp3", link);

    ASSERT_TRUE(save(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(text_of(real), "new");
    EXPECT_EQ(test::folder_entries(folder.folder() + "/music"), (std::vector<std::string>{"show.mp3"}));

    // A link to nothing is not followed into a new file.
    const std::string dangling = folder.folder() + "/gone.mp3";
    fs::create_symlink("music/nowhere.mp3", dangling);
    std::string why;
    EXPECT_FALSE(save(dangling, "new", &why));
    EXPECT_EQ(why, "a symbolic link to a file that does not exist");
    EXPECT_FALSE(fs::exists(folder.folder() + "/music/nowhere.mp3"));
}

TEST(FileSink, AReplacedFileKeepsItsModeAndGroupAndANewOneFollowsTheUmask)
{
    test::TempFile folder;
    for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
        const std::string target = folder.folder() + "/kept.mp3";
        put_text(target, "old");
        ::chmod(target.c_str(), mode);
        // A read-only file is replaced only when the user said so (--force).
        FileSink::set_replaces_read_only(mode == 0444u);
        const bool saved = save(target, "new");
        FileSink::set_replaces_read_only(false);
        ASSERT_TRUE(saved);
        EXPECT_EQ(mode_of(target), mode) << std::oct << mode;
        fs::remove(target);
    }
    // The owner and group stay too, where the user may set them (root may
    // set any): root saving another user's file does not make it root's.
    if (::geteuid() == 0) {
        const std::string target = folder.folder() + "/grouped.mp3";
        put_text(target, "old");
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(save(target, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    const mode_t mask = ::umask(027);
    const std::string fresh = folder.folder() + "/fresh.mp3";
    const bool saved = save(fresh, "new");
    ::umask(mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(mode_of(fresh), 0640u);
}

TEST(FileSink, TheTemporaryIsPrivateWhileItIsWritten)
{
    // Over an existing file the temporary is 0600 until the end, whatever
    // the target's mode: no one reads half a file, or a private one.
    test::TempFile folder;
    for (unsigned mode : {0600u, 0644u}) {
        const std::string target = folder.folder() + "/show.mp3";
        put_text(target, "old");
        ::chmod(target.c_str(), mode);
        auto sink = FileSink::create(target).take();
        ASSERT_TRUE(sink);
        ASSERT_TRUE(sink->write("new", 3));
        std::vector<std::string> temporaries;
        for (const std::string& name : test::folder_entries(folder.folder()))
            if (name != "show.mp3")
                temporaries.push_back(name);
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_EQ(mode_of(folder.folder() + "/" + temporaries[0]), 0600u) << std::oct << mode;
        ASSERT_TRUE(sink->finish());
        EXPECT_EQ(mode_of(target), mode);
        fs::remove(target);
    }
}

TEST(FileSink, AFolderTheUserMayNotWriteSaysSoAsAnyUser)
{
    // As a user who may not write the folder (root may write any: the
    // check runs as nobody then, in a child of its own).
    test::TempFile folder;
    const std::string locked = folder.folder() + "/locked";
    fs::create_directory(locked);
    ::chmod(folder.folder().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    const std::string target = locked + "/out.mp3";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        auto sink = FileSink::create(target);
        const bool refused = !sink && sink.error().find("Permission denied") != std::string::npos;
        ::_exit(refused && !fs::exists(target) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become nobody; 1: the folder was written or the reason was wrong";
    EXPECT_TRUE(test::folder_entries(locked).empty());
}

TEST(FileSink, WhatCannotBeReplacedSaysWhy)
{
    test::TempFile folder;
    fs::create_directory(folder.folder() + "/a-folder");
    const struct {
        std::string target;
        std::string why;
    } cases[] = {
        {folder.folder() + "/a-folder", "Is a directory"},
        {folder.folder() + "/missing/out.mp3", "No such file or directory"},
        {"/dev/null", "not a regular file"},
    };
    {
        // Read-only by its owner's bits: refused for root too.
        const std::string read_only = folder.folder() + "/read-only.mp3";
        put_text(read_only, "old");
        ::chmod(read_only.c_str(), 0444);
        std::string why;
        EXPECT_FALSE(save(read_only, "new", &why));
        EXPECT_EQ(why, "Permission denied (the file is read-only)");
        EXPECT_EQ(text_of(read_only), "old");
        fs::remove(read_only);
    }
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(save(c.target, "new", &why)) << c.target;
        EXPECT_EQ(why, c.why) << c.target;
    }
    EXPECT_EQ(test::folder_entries(folder.folder()), (std::vector<std::string>{"a-folder"}));
}

TEST(FileSink, AFullDiskFailsTheWriteAndKeepsTheTarget)
{
    // A file-size limit stands in for a full disk: writes past it fail.
    test::TempFile folder;
    const std::string target = folder.folder() + "/show.mp3";
    put_text(target, "old");
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Past the buffer the write itself fails; within it, the flush at finish.
    std::vector<std::string> reasons;
    for (std::size_t bytes : {std::size_t{1} << 20, std::size_t{100} << 10}) {
        std::string why;
        EXPECT_FALSE(save(target, std::string(bytes, 'x'), &why)) << bytes;
        reasons.push_back(why);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(reasons, (std::vector<std::string>{"File too large", "File too large"}));
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(test::folder_entries(folder.folder()), (std::vector<std::string>{"show.mp3"}));
}

TEST(File, OneOpenOnlyWhileReadReadsOnlyTheFileItOpened)
{
    test::TempFile folder;
    const std::string path = folder.folder() + "/part.mp3";
    put_text(path, "first bytes");
    auto opened = File::open_for_reading(path);
    ASSERT_TRUE(opened);
    const std::shared_ptr<File> file = opened.take();
    file->open_only_while_read();
    char got[5] = {};
    ASSERT_TRUE(file->read_exact(0, got, 5));
    EXPECT_EQ(std::string(got, 5), "first");
    file->rest();
    // Replaced by another file of the same size: no longer this file.
    put_text(folder.folder() + "/other", "other bytes");
    fs::rename(folder.folder() + "/other", path);
    EXPECT_FALSE(file->read_exact(0, got, 5));
}

TEST(FileSink, AnotherUsersFileInAStickyFolderIsRefusedAtOnce)
{
    // A folder anyone may write in, with the sticky bit (as /tmp), and a file
    // of root's in it, which another user may not replace: a save by that
    // user fails before it writes anything, saying why.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's file";
    test::TempFile folder;
    const std::string shared = folder.folder() + "/shared";
    fs::create_directory(shared);
    ::chmod(folder.folder().c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    const std::string target = shared + "/root.mp3";
    put_text(target, "old");
    ::chmod(target.c_str(), 0666);  // writable by all: only the sticky bit stops another user
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        std::string why;
        const bool saved = save(target, "new", &why);
        ::_exit(saved ? 1 : why.find("sticky") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(test::folder_entries(shared), std::vector<std::string>{"root.mp3"});
}

}  // namespace
}  // namespace sondrel
