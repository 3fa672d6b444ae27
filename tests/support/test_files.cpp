/*
 * Gives tests temporary files, fixture paths, file and folder contents, and the output of shell
 * commands. A TempFile owns its folder and deletes it with everything a test put there, so paths
 * taken from it are good only while the object lives.
 */
#include "support/test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace sondrel::test {

TempFile::TempFile()
{
    // mkdtemp replaces the X's in this string, so it needs a writable buffer of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "sondrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/stream.mp3";
}

// The delegated constructor has completed the object by the time the body runs, so a throw below
// still calls the destructor and removes the folder.
TempFile::TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name) : TempFile()
{
    path_ = folder_ + "/" + name;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path_);
}

TempFile::~TempFile()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string fixture_path(const std::string& name)
{
    return std::string(SONDREL_FIXTURES_DIR) + "/" + name;
}

// A file that can't be opened reads as an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string run_command(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // The pipe is read to its end first, so the command can finish writing before it is waited
    // for. A command ended by a signal gives -1.
    const int raw = pclose(pipe);
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

}  // namespace sondrel::test
