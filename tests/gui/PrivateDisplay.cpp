#include "PrivateDisplay.h"

#include "X11Windows.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace guitest
{
namespace
{
    /** The first line of the server's output that is only digits: the display number it took. */
    std::string displayNumberIn (const std::string& output)
    {
        std::size_t start = 0;

        for (auto end = output.find ('\n'); end != std::string::npos; start = end + 1, end = output.find ('\n', start))
        {
            const auto line = output.substr (start, end - start);

            if (! line.empty() && line.find_first_not_of ("0123456789") == std::string::npos)
                return line;
        }

        return {};
    }
}

PrivateDisplay::PrivateDisplay()
{
    previous = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

    // Xvfb picks a free display number itself (stale lock files of killed servers included) and
    // prints it on its standard output once it accepts connections.
    server = std::make_unique<ChildProcess>();

    if (server->start ({ "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }))
    {
        std::string number;
        testsupport::waitUntil ([&] { number = displayNumberIn (server->output()); return ! number.empty() || ! server->isRunning(); },
                                30000, 20);

        if (! number.empty())
        {
            ::setenv ("DISPLAY", (":" + number).c_str(), 1);
            ready = displayOpens();
        }
    }

    if (ready)
    {
        ready = windowManager.start ({ "/usr/bin/openbox" });
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
    }
}

PrivateDisplay::~PrivateDisplay()
{
    windowManager.stop (SIGTERM, 5000);

    if (server != nullptr)
        server->stop (SIGTERM, 5000);

    ::setenv ("DISPLAY", previous.c_str(), 1);
}
}
