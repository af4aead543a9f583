/*
 * Builds, for one test, a card folder holding the sample recordings and a second volume with one
 * 2019 recording that this process cannot write. It points VANT_VOLUMES at the card, the root and
 * that volume, and undoes all of it on destruction. The constructor locks the second volume with a
 * bind mount remounted read-only or, where mounting fails, with file permissions; the destructor
 * reverses whichever was chosen and restores the variable, after first detaching every mount
 * recorded by mountFileOverItself, newest first. swapInAnotherCard and mountCardAgain change the
 * card in place between scans, so tests can check how the page tells cards apart.
 */
#include "FixtureCard.h"

#include "files/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

FixtureCard::FixtureCard()
{
    // Every card starts without known recordings: titles and colours from an earlier test would
    // otherwise come back.
    Settings::getInstance()->getUserSettings().removeValue ("Podcasts");

    EXPECT_TRUE (podcasts().createDirectory());
    EXPECT_TRUE (fixtures::writeSampleCard (podcasts().getFullPathName().toStdString()));

    // The read-only volume's folders are spelled otherwise: names on the card are case-blind.
    const auto lockedVolume = temp["locked"];
    EXPECT_TRUE (lockedFile().getParentDirectory().createDirectory());
    fixtures::RecordingSpec older;
    older.year = 2019;
    EXPECT_TRUE (fixtures::writeRecording (lockedFile().getFullPathName().toStdString(), older));

    const auto path = lockedVolume.getFullPathName().toStdString();
    // Bind-mounting the folder onto itself gives it a mount of its own, which can then be
    // remounted read-only without touching the rest of the file system.
    if (::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0)
    {
        mounted = true;
        ::mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    else
    {
        ::chmod (lockedFile().getFullPathName().toRawUTF8(), 0444);
        ::chmod (lockedFile().getParentDirectory().getFullPathName().toRawUTF8(), 0555);
    }
    // Measured rather than assumed: the superuser can still write a file of mode 0444, so on the
    // permissions path this can stay false.
    locked = ::access (lockedFile().getFullPathName().toRawUTF8(), W_OK) != 0;

    if (const char* old = std::getenv ("VANT_VOLUMES"))
    {
        hadVolumes = true;
        previousVolumes = old;
    }
    // The card, the root and the locked volume, joined by colons.
    const auto volumes = temp["card"].getFullPathName() + ":/:" + lockedVolume.getFullPathName();
    ::setenv ("VANT_VOLUMES", volumes.toRawUTF8(), 1);
}

FixtureCard::~FixtureCard()
{
    // Reverse order, because a later mount may sit on top of an earlier one at the same path; all
    // are detached here, before the temporary folder is removed along with the members.
    for (auto it = mountsToUndo.rbegin(); it != mountsToUndo.rend(); ++it)
        ::umount2 (it->c_str(), MNT_DETACH);

    if (hadVolumes)
        ::setenv ("VANT_VOLUMES", previousVolumes.c_str(), 1);
    else
        ::unsetenv ("VANT_VOLUMES");

    // On the permissions path the folder gets its write bit back, since without it the file inside
    // cannot be removed when the temporary folder is cleaned up.
    if (mounted)
        ::umount2 (temp["locked"].getFullPathName().toRawUTF8(), MNT_DETACH);
    else
        ::chmod (lockedFile().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
}

void FixtureCard::addRecording (const juce::String& name, const fixtures::RecordingSpec& spec) const
{
    EXPECT_TRUE (fixtures::writeRecording (file (name).getFullPathName().toStdString(), spec));
}

void FixtureCard::swapInAnotherCard (const juce::String& name, const fixtures::RecordingSpec& spec)
{
    // The counter gives each swap fresh folder names (other1 and removed1, then other2 and
    // removed2), so repeated swaps do not collide.
    const auto other = temp["other" + juce::String (++swaps)];
    const auto otherPodcasts = other.getChildFile ("VANT/PODCASTS");
    EXPECT_TRUE (otherPodcasts.createDirectory());
    EXPECT_TRUE (fixtures::writeSampleCard (otherPodcasts.getFullPathName().toStdString()));
    EXPECT_TRUE (fixtures::writeRecording (otherPodcasts.getChildFile (name).getFullPathName().toStdString(), spec));

    std::error_code error;
    // The old card is kept under removedN rather than deleted; the same error code serves both
    // renames, each rename resetting it.
    std::filesystem::rename (temp.path ("card"), temp.path ("removed" + juce::String (swaps)), error);
    EXPECT_FALSE (error) << error.message();
    std::filesystem::rename (other.getFullPathName().toStdString(), temp.path ("card"), error);
    EXPECT_FALSE (error) << error.message();
}

bool FixtureCard::mountCardAgain()
{
    return mountFileOverItself (juce::File (temp.path ("card")), false);
}

fixtures::RecordingSpec FixtureCard::otherFirstRecording()
{
    fixtures::RecordingSpec spec;
    spec.year = 2024;
    spec.frames = 3 * 48000;
    return spec;
}

bool FixtureCard::mountFileOverItself (const juce::File& file, bool readOnly)
{
    const auto path = file.getFullPathName().toStdString();
    if (::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;

    // Recorded only after the bind succeeds, and kept even if the read-only remount then fails, so
    // the destructor detaches every mount that was actually made.
    mountsToUndo.push_back (path);
    return ! readOnly || ::mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
