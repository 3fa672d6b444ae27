#pragma once

#include <string>

#include "support/test_files.h"

namespace sondrel {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The command line run with args; with a time limit, a run that hangs is
// ended (status 124) instead of hanging the test.
inline CliRun cli(const std::string& args, int limit_seconds = 0)
{
    test::TempFile errors;
    CliRun run;
    const std::string limit = limit_seconds > 0 ? "timeout " + std::to_string(limit_seconds) + " " : "";
    run.out = test::run_command(limit + SONDREL_CLI_PATH + " " + args + " 2>'" + errors.path() + "'", &run.status);
    const auto bytes = test::read_file_bytes(errors.path());
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

}  // namespace sondrel
