#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "cli/commands.h"

namespace {

// Exit codes: 0 success, 1 a file cannot be opened, 2 a usage error.
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Sondrel: frame-exact MPEG audio editing on the command line", "sondrel-cli"};
    app.require_subcommand(1);

    std::string info_path;
    CLI::App* info = app.add_subcommand("info", "Print the properties of an MPEG audio or L3-RIFF file");
    info->add_option("FILE", info_path, "File to open")->required();

    std::string frames_path;
    CLI::App* frames = app.add_subcommand("frames", "Print the frame table of a file as TSV");
    frames->add_option("FILE", frames_path, "File to open")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kUsageError;
    }

    try {
        if (info->parsed())
            return sondrel::cli::run_info(info_path);
        if (frames->parsed())
            return sondrel::cli::run_frames(frames_path);
    } catch (const std::exception& e) {
        std::cerr << "sondrel-cli: " << e.what() << "\n";
        return 1;
    }
    return kUsageError;
}
