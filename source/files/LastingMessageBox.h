#pragma once

#include <juce_core/juce_core.h>

/** An asynchronous message box titled with the product name, with one "OK" and no icon, that stays
    until the user closes it. When the console goes away every dialog is closed (see
    MainComponent); a box raised just before the program heard of it, often the very box that tells
    of the console's going, would go with them. A box closed by anything but the user while the
    console is no longer on the connection it was on when the box opened is opened again, once no
    progress window is on screen. */
namespace LastingMessageBox
{
/** Message thread. */
void show (const juce::String& message);
}
