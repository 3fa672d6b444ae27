#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel::test {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "stream.mp3");
    TempFile();  // a folder only; path() names a file that does not exist
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string path_;
};

std::string fixture_path(const std::string& name);
std::vector<std::uint8_t> read_file_bytes(const std::string& path);

// The names in a folder, sorted (hidden ones too).
std::vector<std::string> folder_entries(const std::string& folder);

// Runs a shell command; its standard output, and its exit status in *status.
std::string run_command(const std::string& command, int* status = nullptr);

}  // namespace sondrel::test
