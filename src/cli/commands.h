#pragma once

#include <string>
#include <vector>

namespace sondrel::cli {

// Each returns the process exit code.
int run_info(const std::string& path);
int run_frames(const std::string& path);
int run_cut(const std::string& path, const std::string& out, const std::vector<std::string>& keeps);
int run_join(const std::vector<std::string>& paths, const std::string& out);

}  // namespace sondrel::cli
