#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** A fresh folder under the system temporary folder, removed with everything in it at the end. */
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp, since test processes run in parallel and must never share a folder.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vant-recordings-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~TempFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }
    std::string path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

private:
    juce::File folder;
};
