// Loaded into sondrel-cli by a test (LD_PRELOAD): the first fsync, which a
// save makes once its temporary file holds everything, first sends the
// process the signal SONDREL_TEST_SIGNAL names. So the signal arrives in the
// middle of a save, whatever the speed of the machine.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd)
{
    static bool sent = false;
    const char* number = std::getenv("SONDREL_TEST_SIGNAL");
    if (number && !sent) {
        sent = true;
        kill(getpid(), std::atoi(number));
    }
    using Fsync = int (*)(int);
    const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
