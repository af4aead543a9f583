#include "ShowFile.h"

bool loadShow (const juce::File&)
{
    // Reading show archives arrives with the show format; until then a dropped show changes nothing.
    return true;
}
