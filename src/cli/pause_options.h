#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "document/pause_finder.h"

namespace sondrel::cli {

// How the pauses are found, as pauses, chapters --at-pauses and split
// --at-pauses take it.
struct PauseOptions {
    std::string below;      // "-45dB" (short-term level), a frame level 1..256, or the default
    std::string min = "2s";  // the shortest pause
};

// Declares --below and --min; with with_flag, only together with it.
void declare_pause_options(Options& o, PauseOptions& options, Options::Option* with_flag = nullptr);
// The rule they give; nothing after saying on stderr what is wrong.
std::optional<PauseRule> pause_rule_of(const PauseOptions& options);

}  // namespace sondrel::cli
