// Writes a few good recordings (and near misses) into the folder given, as the fuzzer's seeds.

#include "RecordingFixtures.h"

#include <cstdio>
#include <string>

// Returns 2 when no folder is given, 1 when any seed could not be written, and 0 otherwise.
int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }

    const std::string folder = argv[1];
    std::vector<std::pair<std::string, fixtures::RecordingSpec>> seeds;

    fixtures::RecordingSpec stereo;
    stereo.frames = 16;
    stereo.cues = fixtures::numberedCues ({ 1, 5 });
    seeds.emplace_back ("stereo", stereo);

    // Each variant starts from a copy of the stereo spec, so it keeps its 16 frames and cues
    // unless it sets its own.
    auto floating = stereo;
    floating.formatTag = 3;
    floating.bits = 32;
    floating.cuePlace = fixtures::CuePlace::afterData;
    seeds.emplace_back ("float-cue-after-data", floating);

    auto multitrack = stereo;
    // Along with 2, 14 is the only channel count the recording fuzzer accepts in a recording.
    multitrack.channels = 14;
    multitrack.frames = 4;
    multitrack.partLetter = 'B';
    seeds.emplace_back ("multitrack", multitrack);

    auto noInfo = stereo;
    noInfo.withInfo = false;
    seeds.emplace_back ("no-info", noInfo);

    bool ok = true;
    for (auto& [name, spec] : seeds)
        ok = fixtures::writeRecording (folder + "/" + name + ".wav", spec) && ok;
    return ok ? 0 : 1;
}
