#pragma once

#include <string>

namespace sondrel::cli {

// Each returns the process exit code.
int run_info(const std::string& path);
int run_frames(const std::string& path);

}  // namespace sondrel::cli
