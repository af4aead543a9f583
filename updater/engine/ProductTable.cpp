#include "engine/ProductTable.h"

juce::String productNameForIndex (int index)
{
    // Built before the interface starts and never changed; "Skylet" has no index.
    static const juce::String names[] = { "KQ-7", "Orvane", "Halvex Pro" };

    if (index < 0 || index >= static_cast<int> (std::size (names)))
        return {};

    return names[index];
}
