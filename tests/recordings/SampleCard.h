#pragma once

// The card a new user sees on the "Podcasts" page of ./run.sh, and the fixture card of the
// recordings page's tests: a stereo and a 14-channel recording, a recording in three parts and a
// second part whose first part is missing.

#include "RecordingFixtures.h"

#include <string>
#include <vector>

namespace fixtures
{
struct CardFile
{
    std::string name;   // in the card's podcast folder
    RecordingSpec spec;
};

/** The files of the sample card, in name order. */
std::vector<CardFile> sampleCardFiles();

/** Writes the sample card's files into podcastsFolder (which must exist); false on a write error. */
bool writeSampleCard (const std::string& podcastsFolder);
}
