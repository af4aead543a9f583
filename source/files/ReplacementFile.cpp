#include "files/ReplacementFile.h"

#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Written beside the file a link leads to, so that the rename stays within its file system.
juce::File linkedFile (const juce::File& target)
{
    return juce::File (juce::String (platform::linkedFile (pathOf (target)).string()));
}

// A hidden name beside file that nothing bears yet, of the form the start-up sweep knows.
juce::File hiddenNameBeside (const juce::File& file)
{
    return juce::TemporaryFile (file, juce::TemporaryFile::useHiddenFile).getFile();
}

// Which folder a path leads to (device and inode); zeros when it leads nowhere.
std::pair<dev_t, ino_t> identityOf (const juce::File& folder)
{
    struct stat info {};
    if (::stat (pathOf (folder).c_str(), &info) != 0)
        return {};
    return { info.st_dev, info.st_ino };
}
}

// A hidden file of ours, recorded from before it is made until it is known to be gone.
class ReplacementFile::Recorded
{
public:
    explicit Recorded (const juce::File& hidden)
        : file (hidden), folder (identityOf (hidden.getParentDirectory())), record (hidden)
    {
    }

    ~Recorded()
    {
        if (! remove())
            record.keep();
    }

    const juce::File file;

private:
    bool remove() const
    {
        if (::unlink (pathOf (file).c_str()) == 0)
            return true;

        // Not there is gone (or never made) only while the folder is still the one it was made in:
        // a pulled card leaves an empty mount point at its path, and the file on the card.
        return errno == ENOENT && identityOf (file.getParentDirectory()) == folder;
    }

    const std::pair<dev_t, ino_t> folder;
    LeftoverRecord record;
};

ReplacementFile::ReplacementFile (const juce::File& targetFile)
    : target (targetFile),
      written (std::make_unique<Recorded> (hiddenNameBeside (linkedFile (targetFile))))
{
}

// The old file kept aside goes first, then the written one, each before its record.
ReplacementFile::~ReplacementFile() = default;

const juce::File& ReplacementFile::getFile() const noexcept
{
    return written->file;
}

bool ReplacementFile::replaceTarget()
{
    return platform::replaceFile (pathOf (target), pathOf (getFile()));
}

bool ReplacementFile::canReplace (const juce::File& targetFile)
{
    const auto file = platform::linkedFile (pathOf (targetFile));

    struct stat info {};
    if (::lstat (file.c_str(), &info) == 0 ? ! S_ISREG (info.st_mode) : errno != ENOENT)
        return false;

    return ::access (file.parent_path().c_str(), W_OK | X_OK) == 0;
}

bool ReplacementFile::replaceAll (const std::vector<std::unique_ptr<ReplacementFile>>& files)
{
    for (const auto& file : files)
        if (! canReplace (file->target))
            return false;

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (files[i]->swapIn())
            continue;

        // In reverse order, so that a file replaced twice (two links to it) gets its first back.
        while (i-- > 0)
            files[i]->swapBack();

        return false;
    }

    return true;
}

bool ReplacementFile::swapIn()
{
    const auto destination = linkedFile (target);
    const auto from = pathOf (getFile());
    const auto to = pathOf (destination);

    // Only the plain file written takes the place, and only a plain file is set aside: anything else
    // put at either path since stays as it is.
    struct stat info {};
    if (::lstat (from.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const bool occupied = ::lstat (to.c_str(), &info) == 0;
    if (occupied ? ! S_ISREG (info.st_mode) : errno != ENOENT)
        return false;

    if (! occupied)
    {
        if (std::rename (from.c_str(), to.c_str()) != 0)
            return false;

        place = destination;
        return true;
    }

    // The new file takes the old one's permission bits (a take kept private stays private).
    const auto aside = hiddenNameBeside (destination);
    if (::chmod (from.c_str(), info.st_mode & 07777) != 0 || std::rename (to.c_str(), pathOf (aside).c_str()) != 0)
        return false;

    if (std::rename (from.c_str(), to.c_str()) != 0)
    {
        std::rename (pathOf (aside).c_str(), to.c_str());
        return false;
    }

    place = destination;

    // Recorded only now: until the new file was in place the old one was the user's only copy,
    // which no sweep may delete.
    original = std::make_unique<Recorded> (aside);
    return true;
}

void ReplacementFile::swapBack()
{
    if (place == juce::File())
        return;

    // The old file back in its place (the new one goes with it), or, where there was none, the new
    // file back under its hidden name.
    if (original != nullptr)
        std::rename (pathOf (original->file).c_str(), pathOf (place).c_str());
    else
        std::rename (pathOf (place).c_str(), pathOf (getFile()).c_str());

    place = juce::File();
}
