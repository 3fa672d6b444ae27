#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/byte_sink.h"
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
    auto sink = FileSink::create(target, why);
    if (!sink)
        return false;
    const bool ok = sink->write(text.data(), text.size()) && sink->finish();
    if (!ok && why)
        *why = sink->error();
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

TEST(FileSink, AnUnfinishedSinkLeavesTheTargetAndNoTemporary)
{
    test::TempFile folder;
    const std::string target = folder.folder() + "/show.mp3";
    put_text(target, "old");
    {
        auto sink = FileSink::create(target);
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
    for (unsigned mode : {0600u, 0640u, 0444u, 0755u}) {
        const std::string target = folder.folder() + "/kept.mp3";
        put_text(target, "old");
        ::chmod(target.c_str(), mode);
        ASSERT_TRUE(save(target, "new"));
        EXPECT_EQ(mode_of(target), mode) << std::oct << mode;
        fs::remove(target);
    }
    // The group stays too, where the user may set it (root may set any).
    if (::geteuid() == 0) {
        const std::string target = folder.folder() + "/grouped.mp3";
        put_text(target, "old");
        ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), 65534), 0);
        ASSERT_TRUE(save(target, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    const mode_t mask = ::umask(027);
    const std::string fresh = folder.folder() + "/fresh.mp3";
    const bool saved = save(fresh, "new");
    ::umask(mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(mode_of(fresh), 0640u);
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
    std::string why;
    const bool ok = save(target, std::string(1 << 20, 'x'), &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(test::folder_entries(folder.folder()), (std::vector<std::string>{"show.mp3"}));
}

}  // namespace
}  // namespace sondrel
