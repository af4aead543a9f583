#pragma once

namespace testsupport
{
/** Makes X protocol errors harmless for the rest of the test process.

    The framework installs its own forgiving X error handler only in a standalone program; in a test
    process Xlib's default handler stays, and it ends the process on the first error. Tests share
    their display with other test processes and the window manager, so a window can vanish between
    a query and its reply (BadWindow) at any time. */
void ignoreXErrors();
}
