// Feeds arbitrary bytes to the show loader as an archive, and as a contents file: unpacking must
// write nothing but plain files at the top of its folder, nothing anywhere else, and accept only
// archives whose contents make a show.

#include "files/ShowArchive.h"
#include "files/ShowContents.h"
#include "files/ShowIdentifiers.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// A parent of its own, so that anything written beside the show folder shows.
juce::File parent()
{
    // The path outlives the exit handler that removes the folder: it was made before the handler
    // was registered.
    static const std::string path = []
    {
        static std::string made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("vant-fuzz-show-" + juce::String (getpid())).getFullPathName().toStdString();
        std::atexit ([] { juce::File (made).deleteRecursively(); });
        return made;
    }();

    const juce::File folder (path);
    folder.createDirectory();
    return folder;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto folder = parent().getChildFile ("show");
    folder.createDirectory();

    {
        juce::MemoryInputStream archive (data, size, false);
        juce::ValueTree contents;
        const auto result = ShowArchive::unpack (archive, folder, contents);

        check (result.wasOk() == contents.hasType (ShowIdentifiers::HVX_Show));
        check (result.wasOk() || result.getErrorMessage().isNotEmpty());
        check (parent().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 1);

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        {
            check (file.getParentDirectory() == folder && file.existsAsFile() && ! file.isSymbolicLink());
            check (ShowArchive::isPlainMemberName (file.getFileName()));
        }
    }

    folder.deleteRecursively();

    // The same bytes as a contents file on their own.
    const auto contentsFile = parent().getChildFile ("contents");
    contentsFile.replaceWithData (data, size);
    loadTreeFromXmlFile (contentsFile);
    contentsFile.deleteFile();
    return 0;
}
