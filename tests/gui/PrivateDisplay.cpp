#include "PrivateDisplay.h"

#include "X11Windows.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace guitest
{
PrivateDisplay::PrivateDisplay()
{
    previous = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";

    for (int n = 150; n < 250 && ! ready; ++n)
    {
        const auto number = std::to_string (n);

        if (std::filesystem::exists ("/tmp/.X11-unix/X" + number) || std::filesystem::exists ("/tmp/.X" + number + "-lock"))
            continue;

        server = std::make_unique<ChildProcess>();

        if (! server->start ({ "/usr/bin/Xvfb", ":" + number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }))
            continue;

        // Another server may have taken the number meanwhile: then this one ends at once.
        ::setenv ("DISPLAY", (":" + number).c_str(), 1);
        ready = testsupport::waitUntil ([&] { return displayOpens() || ! server->isRunning(); }, 10000, 50) && server->isRunning();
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
