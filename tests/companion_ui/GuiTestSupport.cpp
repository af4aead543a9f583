/*
 * Implements the drawing-test helpers. ScopedTheme swaps the global dark-mode flag and the default
 * look and feel. The image helpers render into cleared ARGB images that the probes scan pixel by
 * pixel, so anything left undrawn has alpha 0.
 */
#include "GuiTestSupport.h"

#include "ui/lookandfeel/ThemeColours.h"

#include <gtest/gtest.h>

ScopedTheme::ScopedTheme (bool dark)
{
    // The mode is set first because the look and feel takes its colours when it is constructed.
    setDarkMode (dark);
    lf = std::make_unique<VantLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lf.get());
}

ScopedTheme::~ScopedTheme()
{
    // Cleared before the member lf is destroyed, so the default never points at a deleted look and
    // feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Always returns to light, whatever was set before.
    setDarkMode (false);
}

std::string hex (juce::Colour colour)
{
    // Leading zeros are padded back, so 0x00ff0000 reads "00ff0000".
    return juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8).toStdString();
}

std::string hexAt (const juce::Image& image, int x, int y)
{
    return hex (image.getPixelAt (x, y));
}

juce::Image snapshot (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background)
{
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
