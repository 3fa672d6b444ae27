#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// What strace saw of a save over the file itself: the calls in order.
std::vector<std::string> traced_save(const std::string& folder, const std::string& target)
{
    const std::string log = folder + "/calls.log";
    int status = -1;
    // LeakSanitizer cannot run under ptrace; the sanitizer build's leak check
    // is the rest of the suite's.
    test::run_command("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq "
                      "-e trace=openat,fsync,fdatasync,rename,renameat,renameat2 -o '" + log + "' " +
                          SONDREL_CLI_PATH + " gain '" + target + "' -o '" + target + "' --db 3 >/dev/null 2>&1",
                      &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    return calls;
}

TEST(SafeSave, TheTemporaryIsSyncedBeforeItReplacesTheTargetAndTheFolderAfter)
{
    test::TempFile target(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    const std::vector<std::string> calls = traced_save(target.folder(), target.path());
    ASSERT_FALSE(calls.empty()) << "strace gave nothing";
    const std::regex created(R"(openat\(.*/\.show\.mp3\.[^"/]*\.tmp", O_WRONLY\|O_CREAT\|O_EXCL.* = (\d+))");
    const std::regex replaced(R"(rename(at2?)?\(.*/\.show\.mp3\.[^"/]*\.tmp".*/show\.mp3"\) = 0)");
    const std::regex folder_opened("openat\\(AT_FDCWD, \"" + target.folder() + "\", [^)]*O_DIRECTORY.* = (\\d+)");
    std::ptrdiff_t created_at = -1, replaced_at = -1, synced_at = -1, folder_synced_at = -1;
    std::string temporary_fd, folder_fd;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        std::smatch m;
        const auto at = static_cast<std::ptrdiff_t>(k);
        if (created_at < 0 && std::regex_search(calls[k], m, created)) {
            created_at = at;
            temporary_fd = m[1];
        } else if (created_at >= 0 && replaced_at < 0 && calls[k].find("fsync(" + temporary_fd + ")") != std::string::npos) {
            synced_at = at;
        } else if (replaced_at < 0 && std::regex_search(calls[k], replaced)) {
            replaced_at = at;
        } else if (replaced_at >= 0 && folder_fd.empty() && std::regex_search(calls[k], m, folder_opened)) {
            folder_fd = m[1];
        } else if (!folder_fd.empty() && calls[k].find("fsync(" + folder_fd + ")") != std::string::npos) {
            folder_synced_at = at;
        }
    }
    ASSERT_GE(created_at, 0) << "no temporary was created exclusively";
    ASSERT_GE(replaced_at, 0) << "the temporary did not replace the target";
    EXPECT_GT(synced_at, created_at) << "the temporary was not synced before the rename";
    EXPECT_LT(synced_at, replaced_at);
    EXPECT_GT(folder_synced_at, replaced_at) << "the folder was not synced after the rename";
}

}  // namespace
}  // namespace sondrel
