#pragma once

// For tests of components: the framework's GUI state for the whole run (link GuiEvents.cpp), mouse
// events made by hand and the message loop run for a while.

#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse event at (x, y) in the component, as the framework delivers a release. */
juce::MouseEvent mouseEventAt (juce::Component&, float x, float y, bool dragged = false);

/** Lets posted messages (change messages, text-change callbacks) be delivered. */
void dispatchMessages (int milliseconds = 50);
