/*
 * Builds the list of commands once, on the first call, and hands out a reference to it that stays
 * valid until the program exits.
 */
#include "cli/commands.h"

namespace sondrel::cli {

const std::vector<Command>& all_commands()
{
    // In the order the help lists them.
    static const std::vector<Command> table = {
        info_command(),
        frames_command(),
        pauses_command(),
        markers_command(),
        chapters_command(),
        split_command(),
        cut_command(),
        join_command(),
        play_command(),
        devices_command(),
        gain_command(),
        loudness_command(),
        normalize_command(),
    };
    return table;
}

}  // namespace sondrel::cli
