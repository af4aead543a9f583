#pragma once

#include <juce_core/juce_core.h>

/** An asynchronous message box titled with the product name, with one "OK" and no icon, that tells
    of a failure and stays until the user closes it. Whatever else closes it (the closing of every
    dialog as the console goes or the card's volumes change, or a transfer's progress window, which
    the box would cover) opens it again, once no progress window is on screen. A message that is on
    screen, or waiting to come back, is not shown a second time. */
namespace LastingMessageBox
{
/** Message thread. */
void show (const juce::String& message);

/** Closes every box for good, as the window that they tell about goes (message thread). */
void closeAll();
}
