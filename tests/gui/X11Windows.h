#pragma once

#include <string>
#include <vector>

namespace guitest
{
/** A window on the test's X display, as a person would see it. */
struct ShownWindow
{
    unsigned long id = 0;
    int width = 0, height = 0;
};

/** The viewable windows with this title that belong to the process (other tests may show windows
    of the same title on the display). */
std::vector<ShownWindow> findWindows (const std::string& title, long processId);

/** Asks a window to close, as its title bar's close button does. */
bool closeWindow (unsigned long id);
}
