#include "FixtureCard.h"

#include "files/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    locked = ::access (lockedFile().getFullPathName().toRawUTF8(), W_OK) != 0;

    if (const char* old = std::getenv ("VANT_VOLUMES"))
    {
        hadVolumes = true;
        previousVolumes = old;
    }
    const auto volumes = temp["card"].getFullPathName() + ":/:" + lockedVolume.getFullPathName();
    ::setenv ("VANT_VOLUMES", volumes.toRawUTF8(), 1);
}

FixtureCard::~FixtureCard()
{
    if (hadVolumes)
        ::setenv ("VANT_VOLUMES", previousVolumes.c_str(), 1);
    else
        ::unsetenv ("VANT_VOLUMES");

    if (mounted)
        ::umount2 (temp["locked"].getFullPathName().toRawUTF8(), MNT_DETACH);
    else
        ::chmod (lockedFile().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
}

void FixtureCard::addRecording (const juce::String& name, const fixtures::RecordingSpec& spec) const
{
    EXPECT_TRUE (fixtures::writeRecording (file (name).getFullPathName().toStdString(), spec));
}
