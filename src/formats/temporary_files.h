#pragma once

namespace sondrel {

// The temporary files of saves in progress, removed when the program is
// ended by a signal while it writes them (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE): the target stays as it was and nothing is left beside it. The
// program then ends by the same signal. SIGXFSZ is ignored, so a write past
// the file size limit fails (EFBIG) and is reported. Only SIGKILL can leave a
// temporary file. Call once at start-up, before any save.
void remove_temporary_files_on_signals();

// Notes a save's temporary file while it exists: the slot to forget it by,
// or -1 when too many saves run at once (that one is then left on a signal).
int note_temporary_file(const char* path);
void forget_temporary_file(int slot);

}  // namespace sondrel
