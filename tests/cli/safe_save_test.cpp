/*
 * Runs the program under strace and judges the order of its system calls, since the finished files
 * do not show whether they were synced in time. The helper returns the log line by line; the tests
 * walk it once, note the index of the creates, syncs and renames they look for, and compare the
 * indexes, where -1 means not seen. To tell whose fsync a line shows, the descriptor number is
 * taken from the openat that returned it and looked for in later lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// What strace saw of a command's run: the calls in order.
std::vector<std::string> traced(const std::string& folder, const std::string& arguments)
{
    // The log lands in the caller's folder, so a test that lists files has to look elsewhere, as
    // the split test does with parts/.
    const std::string log = folder + "/calls.log";
    int status = -1;
    // LeakSanitizer cannot run under ptrace; the sanitizer build's leak check
    // is the rest of the suite's.
    test::run_command("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq "
                      "-e trace=openat,fsync,fdatasync,rename,renameat,renameat2,sync_file_range -o '" +
                          log + "' " + SONDREL_CLI_PATH + " " + arguments + " >/dev/null 2>&1",
                      &status);
    // strace exits with the status of the program it traced, so a failed command shows up here and
    // not as a puzzling gap in the calls.
    EXPECT_EQ(status, 0);
    std::vector<std::string> calls;
    std::ifstream in(log);
    // With -f a line can start with a process id, which is why the patterns are searched for
    // within a line and not matched against all of it.
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    return calls;
}

TEST(SafeSave, TheTemporaryIsSyncedBeforeItReplacesTheTargetAndTheFolderAfter)
{
    // Input and output are the same path, so the rename replaces a file that exists.
    test::TempFile target(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    const std::vector<std::string> calls =
        traced(target.folder(), "gain '" + target.path() + "' -o '" + target.path() + "' --db 3");
    ASSERT_FALSE(calls.empty()) << "strace gave nothing";
    // O_EXCL makes the create fail if the name is taken, so no other file is overwritten. The
    // group captures the descriptor.
    const std::regex created(R"(openat\(.*/\.show\.mp3\.[^"/]*\.tmp", O_WRONLY\|O_CREAT\|O_EXCL.* = (\d+))");
    const std::regex replaced(R"(rename(at2?)?\(.*/\.show\.mp3\.[^"/]*\.tmp".*/show\.mp3"\) = 0)");
    // The quote straight after the folder's path keeps files opened inside it from matching.
    const std::regex folder_opened("openat\\(AT_FDCWD, \"" + target.folder() + "\", [^)]*O_DIRECTORY.* = (\\d+)");
    std::ptrdiff_t created_at = -1, replaced_at = -1, synced_at = -1, folder_synced_at = -1;
    std::string temporary_fd, folder_fd;
    // The branches follow the order of a save: the folder's open counts only after the rename, and
    // its fsync only once that descriptor is known.
    for (std::size_t k = 0; k < calls.size(); ++k) {
        std::smatch m;
        const auto at = static_cast<std::ptrdiff_t>(k);
        if (created_at < 0 && std::regex_search(calls[k], m, created)) {
            created_at = at;
            temporary_fd = m[1];
        } else if (created_at >= 0 && replaced_at < 0 && calls[k].find("fsync(" + temporary_fd + ")") != std::string::npos) {
            // Overwritten by each further fsync before the rename, so it ends as the last one.
            synced_at = at;
        } else if (replaced_at < 0 && std::regex_search(calls[k], replaced)) {
            replaced_at = at;
        } else if (replaced_at >= 0 && folder_fd.empty() && std::regex_search(calls[k], m, folder_opened)) {
            folder_fd = m[1];
        } else if (!folder_fd.empty() && calls[k].find("fsync(" + folder_fd + ")") != std::string::npos) {
            folder_synced_at = at;
        }
    }
    // These two must hold before the comparisons below mean anything, as -1 would stand for a call
    // that never came.
    ASSERT_GE(created_at, 0) << "no temporary was created exclusively";
    ASSERT_GE(replaced_at, 0) << "the temporary did not replace the target";
    EXPECT_GT(synced_at, created_at) << "the temporary was not synced before the rename";
    EXPECT_LT(synced_at, replaced_at);
    EXPECT_GT(folder_synced_at, replaced_at) << "the folder was not synced after the rename";
}

TEST(SafeSave, ASplitSyncsEachPartAndTheirFolderOnceAfterTheLast)
{
    test::TempFile input(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    const std::string parts = input.folder() + "/parts";
    std::filesystem::create_directory(parts);
    const std::vector<std::string> calls =
        traced(input.folder(), "split '" + input.path() + "' --every 1s -o '" + parts + "/{n}.mp3'");
    // A four-second file cut every second.
    ASSERT_EQ(test::folder_entries(parts).size(), 4u);
    const std::regex folder_opened("openat\\(AT_FDCWD, \"" + parts + "\", [^)]*O_DIRECTORY.* = (\\d+)");
    std::size_t renames = 0, syncs_of_parts = 0;
    std::ptrdiff_t last_rename = -1, folder_sync = -1;
    std::string folder_fd;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        std::smatch m;
        if (calls[k].find("rename(") != std::string::npos && calls[k].find(parts + "/") != std::string::npos) {
            ++renames;
            last_rename = static_cast<std::ptrdiff_t>(k);
        } else if (std::regex_search(calls[k], m, folder_opened)) {
            folder_fd = m[1];
        } else if (!folder_fd.empty() && calls[k].find("fsync(" + folder_fd + ")") != std::string::npos) {
            folder_sync = static_cast<std::ptrdiff_t>(k);
            // With the number forgotten, a second fsync of the folder falls through to the count
            // of parts and makes it 5.
            folder_fd.clear();
        } else if (calls[k].find("fsync(") != std::string::npos) {
            ++syncs_of_parts;
        }
    }
    EXPECT_EQ(renames, 4u);
    EXPECT_EQ(syncs_of_parts, 4u);  // each part before it is renamed
    EXPECT_GT(folder_sync, last_rename);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return std::regex_search(c, folder_opened); }), 1);
}

TEST(SafeSave, WritebackStartsWhileALargeFileIsWritten)
{
    // Sixty copies of a 60 KB file: writeback of the first megabytes starts
    // before the last are written, so the fsync at the end waits for little.
    test::TempFile input(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "part.mp3");
    std::string arguments = "join";
    for (int k = 0; k < 60; ++k)
        arguments += " '" + input.path() + "'";
    const std::string out = input.folder() + "/whole.mp3";
    const std::vector<std::string> calls = traced(input.folder(), arguments + " -o '" + out + "'");
    // 3u << 20 is 3145728 bytes, and sixty times 60 KB is about 3.6 million, so the check also
    // shows that the whole join was written.
    ASSERT_GT(std::filesystem::file_size(out), 3u << 20);
    std::size_t writebacks = 0;
    std::ptrdiff_t first_writeback = -1, synced = -1;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].find("sync_file_range(") != std::string::npos && calls[k].find("SYNC_FILE_RANGE_WRITE") != std::string::npos) {
            ++writebacks;
            if (first_writeback < 0)
                first_writeback = static_cast<std::ptrdiff_t>(k);
        }
        // Takes the first fsync that follows the first writeback. If there is none, synced stays
        // -1 and the last comparison fails.
        if (calls[k].find("fsync(") != std::string::npos && synced < 0 && first_writeback >= 0)
            synced = static_cast<std::ptrdiff_t>(k);
    }
    EXPECT_GE(writebacks, 1u);
    EXPECT_GT(synced, first_writeback);
}

}  // namespace
}  // namespace sondrel
