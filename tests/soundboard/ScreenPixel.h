#pragma once

#include <juce_graphics/juce_graphics.h>

namespace soundboardtest
{
/** What the test display's screen shows at (x, y), read through a display connection of the
    test's own (so reading it does not disturb the program's connection). */
juce::Colour screenPixel (int x, int y);
}
