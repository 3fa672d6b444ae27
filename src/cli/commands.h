#pragma once

#include "cli/command_line.h"

namespace sondrel::cli {

// The program's commands, one file each (NAME_command.cpp); the table that
// lists them is command_table.cpp.
Command info_command();
Command frames_command();
Command pauses_command();
Command markers_command();
Command chapters_command();
Command split_command();
Command cut_command();
Command join_command();
Command play_command();
Command devices_command();
Command gain_command();
Command loudness_command();
Command normalize_command();

}  // namespace sondrel::cli
