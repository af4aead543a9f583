#pragma once

// On Windows a dialog has an owner window: it stays above it, and a click on the owner's title bar
// leaves it there. An X window manager learns of an owner only from the dialog's own window
// (WM_TRANSIENT_FOR, and the dialog window type), read when the window is first shown; the
// framework sets neither, and gives its boxes without a title bar a type that keeps the manager
// from treating them as dialogs at all.

namespace juce
{
class Component;
}

namespace platform
{
/** Message thread. From now on every other window of the program that the window manager
    handles, shown after this call, is shown as a dialog of the given window: message and
    confirmation boxes, choosers, dialogs. Menus, tooltips and call-outs (windows the manager does
    not handle) stay as they are. A window owns the dialogs only while it is on the desktop. */
void setDialogOwner (juce::Component& owner);
}
