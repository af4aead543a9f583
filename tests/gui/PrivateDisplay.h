#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace guitest
{
/** An X display of the test's own, with a window manager, for as long as it lives. On the shared
    display the other tests' windows come and go at any time: they take the keyboard focus (and a
    menu open in the program closes when its program loses it) and stand over the program's
    window in a screenshot. */
class PrivateDisplay
{
public:
    /** Starts Xvfb on a free display number with one screen of this size ("width x height x
        depth"), and openbox on it, and points DISPLAY there. */
    explicit PrivateDisplay (const std::string& screen = "1280x1024x24");

    /** Ends both and gives DISPLAY back its earlier value. */
    ~PrivateDisplay();

    bool ready = false;

private:
    std::string previous;
    std::unique_ptr<ChildProcess> server, windowManager;
};
}
