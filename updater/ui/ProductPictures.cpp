/*
 * Turns a product name into a newly parsed picture from image data built into the program. The
 * table below holds, for each product, the exact name to match and two pictures with their byte
 * counts, and productImageForName walks it in order and stops at the first match.
 */
#include "ui/ProductPictures.h"

#include "UpdaterData.h"

namespace
{
// One table row: the name to match, then the data and size of the front picture and of the
// connected picture.
struct ProductPicture
{
    const char* name;
    const char* front;
    int frontSize;
    const char* connected;
    int connectedSize;
};

const ProductPicture pictures[] = {
    { "KQ-7", UpdaterData::KQ7Front_svg, UpdaterData::KQ7Front_svgSize, UpdaterData::KQ7Connected_svg,
      UpdaterData::KQ7Connected_svgSize },
    { "Orvane", UpdaterData::OrvaneFront_svg, UpdaterData::OrvaneFront_svgSize, UpdaterData::OrvaneConnected_svg,
      UpdaterData::OrvaneConnected_svgSize },
    { "Halvex Pro", UpdaterData::HalvexProFront_svg, UpdaterData::HalvexProFront_svgSize,
      UpdaterData::HalvexProConnected_svg, UpdaterData::HalvexProConnected_svgSize },
    { "Skylet", UpdaterData::SkyletFront_svg, UpdaterData::SkyletFront_svgSize, UpdaterData::SkyletConnected_svg,
      UpdaterData::SkyletConnected_svgSize },
};
}

std::unique_ptr<juce::Drawable> productImageForName (const juce::String& productName, bool connectedView)
{
    for (const auto& picture : pictures)
    {
        if (productName != picture.name)
            continue;

        // The table keeps sizes as int; they are converted to size_t for the parser.
        if (connectedView)
            return juce::Drawable::createFromImageData (picture.connected, static_cast<size_t> (picture.connectedSize));

        return juce::Drawable::createFromImageData (picture.front, static_cast<size_t> (picture.frontSize));
    }

    return nullptr;
}
