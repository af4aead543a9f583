#pragma once

// Shared helpers of the drawing tests: the framework's GUI state for the whole run, a look and feel
// installed for one theme, snapshots and pixel probes.

#include "support/GuiEvents.h"
#include "ui/lookandfeel/VantLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

/** Makes a theme current and installs a new look and feel for it as the default, as the main
    component does on a theme change; undoes both when it goes. Declare it before the components. */
class ScopedTheme
{
public:
    explicit ScopedTheme (bool dark);
    ~ScopedTheme();

    VantLookAndFeel& lookAndFeel() { return *lf; }

private:
    std::unique_ptr<VantLookAndFeel> lf;
};

/** ARGB as eight lower-case hexadecimal digits, for readable failures. */
std::string hex (juce::Colour);

/** hex() of a pixel. */
std::string hexAt (const juce::Image&, int x, int y);

/** The component drawn into a transparent image of its size. */
juce::Image snapshot (juce::Component&);

/** An image of the given size drawn by a function. */
juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& paint);

/** Number of pixels inside area that match the predicate. */
int countPixels (const juce::Image&, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate);

/** Bounds of the pixels that differ from background. */
juce::Rectangle<int> inkBounds (const juce::Image&, juce::Colour background);

