/*
 * Installs an X error handler that returns without acting on errors.
 */
#include "support/IgnoreXErrors.h"

#include <X11/Xlib.h>

namespace testsupport
{
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
}
