#pragma once

// An X window manager answers each request of a window for its place with a report of where the
// window stands (a synthetic ConfigureNotify), moved or not. The framework takes every such report
// for a drag of the window's title bar and dismisses the menus, pop-ups, call-outs and boxes open
// over it; and it asks for its place itself when it repaints after a few seconds of rest. On
// Windows a window that did not move tells nobody so.

namespace platform
{
/** Message thread, once the framework has opened its display, before the first window. From
    then on a window manager's report that a window stands where and as its last report said is
    dropped before the framework reads it; a report of a real move or resize still reaches it.
    A second call does nothing. */
void ignoreRepeatedPlacements();
}
