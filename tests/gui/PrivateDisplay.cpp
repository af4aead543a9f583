#include "PrivateDisplay.h"

#include "X11Windows.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <cstdlib>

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

PrivateDisplay::PrivateDisplay (const std::string& screen)
{
    previous = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

    // Xvfb picks a free display number itself (stale lock files of killed servers included) and
    // prints it on its standard output once it accepts connections.
    server = std::make_unique<ChildProcess>();

    if (server->start ({ "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp" }))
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

    // A window shown while the window manager is still taking the display can stay unmapped: the
    // programs start only once it has. A window manager that could not take it is started again.
    if (ready)
        ready = testsupport::waitUntil ([this]
        {
            if (windowManagerRuns())
                return true;

            if (windowManager == nullptr || ! windowManager->isRunning())
            {
                windowManager = std::make_unique<ChildProcess>();
                windowManager->start ({ "/usr/bin/openbox" });
            }

            return false;
        }, 30000, 50);
}

PrivateDisplay::~PrivateDisplay()
{
    if (windowManager != nullptr)
        windowManager->stop (SIGTERM, 5000);

    if (server != nullptr)
        server->stop (SIGTERM, 5000);

    ::setenv ("DISPLAY", previous.c_str(), 1);
}
}
