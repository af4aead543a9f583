#pragma once

// Windows always has a desktop to show a window on; on Linux the programs need an X display, which
// a service or a remote shell does not have.

#include <string>

namespace platform
{
/** Message thread. Empty when the display that DISPLAY names opens; otherwise why not, as
    "no display could be opened (DISPLAY is not set)". An unset DISPLAY is no display, as for any X
    program (the framework itself would try ":0"). */
std::string displayProblem();
}
