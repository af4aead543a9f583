#pragma once

#include <string>

namespace guitest
{
/** A person's mouse and keyboard on the test display, through the X test extension. Positions are
    on the screen; button 1 is the left button, 3 the right one. */
bool clickAt (int x, int y, int button = 1);

/** Moves the pointer to (x, y) without pressing anything, as a person's hand does. */
bool moveTo (int x, int y);

/** Types the text: lower-case letters, digits, spaces and dots. */
bool typeText (const std::string& text);

/** Presses and releases one key, by its X name ("Return", "Escape"). */
bool pressKey (const std::string& keyName);
}
