#pragma once

// Pictures that tests write out for people to look at (the checks are made on the images).

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace testsupport
{
/** Writes image to file as a PNG, replacing what was there, with its folder made when missing;
    false when the file could not be written. */
inline bool savePicture (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The images side by side, 20 pixels apart, on grey. */
inline juce::Image sideBySide (std::initializer_list<juce::Image> images)
{
    constexpr int gap = 20;
    int width = -gap, height = 0;

    for (const auto& image : images)
    {
        width += image.getWidth() + gap;
        height = std::max (height, image.getHeight());
    }

    juce::Image sheet (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff808080));
    int x = 0;

    for (const auto& image : images)
    {
        g.drawImageAt (image, x, 0);
        x += image.getWidth() + gap;
    }

    return sheet;
}
}
