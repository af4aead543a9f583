#include "platform/MountWatcher.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr const char* mountTable = "/proc/self/mountinfo";

std::string readMountTable()
{
    std::ifstream in (mountTable);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

struct MountWatcher::State
{
    std::function<void()> changed;
    int table = -1;
    int stop = -1;
    std::string last;
    std::thread thread;

    void run()
    {
        for (;;)
        {
            // The mount table reports a change as an exceptional condition; without an open table
            // (a restricted /proc) the watch falls back to reading it every second.
            pollfd fds[2] { { stop, POLLIN, 0 }, { table, POLLPRI, 0 } };
            const int ready = ::poll (fds, table >= 0 ? 2 : 1, table >= 0 ? -1 : 1000);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (fds[0].revents & POLLIN) != 0)
                return;

            auto now = readMountTable();
            if (now != last)
            {
                last = std::move (now);
                changed();
            }
        }
    }
};

MountWatcher::MountWatcher (std::function<void()> changed) : state (std::make_unique<State>())
{
    state->changed = std::move (changed);
    state->table = ::open (mountTable, O_RDONLY | O_CLOEXEC);
    state->stop = ::eventfd (0, EFD_CLOEXEC);
    // Read once here, after the table was opened: a change made as soon as this returns is one.
    state->last = readMountTable();
    state->thread = std::thread ([s = state.get()] { s->run(); });
}

MountWatcher::~MountWatcher()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (state->stop, &one, sizeof (one));
    state->thread.join();
    if (state->table >= 0)
        ::close (state->table);
    ::close (state->stop);
}
}
