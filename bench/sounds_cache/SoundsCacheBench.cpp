// Saves a show of 64 pads (each a different short sound read back from the simulated console, and
// cached on the way) and loads it onto a blank console (each sound cached again under the key the
// console gives it), behind the progress windows as in the application. Each runs once with an
// empty sounds cache and once with a cache whose map already names 11,000 other sounds (1.4 MB, a
// long-lived user's); each starts from that cache as it was. Prints the large cache's time against
// the empty one's for the save, the load and both, target at most 1.5: the map is read and written
// once per save or load, not once per sound. Best of three rounds, the two caches taking turns.
// Needs an X display (bench/run.sh starts one).

#include "../support/BenchSupport.h"
#include "../support/ConsoleBenchSupport.h"

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/ProgressComponent.h"
#include "files/ShowContents.h"
#include "files/ShowFile.h"
#include "files/ShowIdentifiers.h"
#include "files/SoundsCache.h"
#include "sim/ConsoleSimulator.h"
#include "support/IgnoreXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ShowIdentifiers;

namespace
{
constexpr int pads = 64;
constexpr int frames = 48000 / 4;
constexpr int otherSounds = 11000;
constexpr int rounds = 3;

// A map naming otherSounds sounds that are none of the show's, as a cache grown over years would.
juce::File writeLargeMap (const juce::File& folder)
{
    juce::ValueTree map (HVX_Map);

    for (int i = 0; i < otherSounds; ++i)
    {
        juce::ValueTree entry { juce::Identifier (juce::String (100000000 + i) + "_48000000") };
        entry.setProperty (HVX_FilePath, getSoundsCacheFolder().getChildFile ("HVXSounds/Sound " + juce::String (i) + ".wav").getFullPathName(), nullptr);
        map.appendChild (entry, nullptr);
    }

    const auto file = folder.getChildFile ("large.mp");
    return saveTreeAsXmlFile (file, map).wasOk() ? file : juce::File();
}

// The cache as each save and load finds it: empty, or holding only the large map.
void resetCache (const juce::File& map)
{
    deleteSoundsCache();

    if (map != juce::File())
    {
        getSoundsCacheFolder().createDirectory();
        map.copyFileTo (getSoundsCacheFolder().getChildFile ("Sounds.mp"));
    }
}

struct Times
{
    std::vector<double> save, load, both;
};

int run()
{
    const auto work = benchsupport::makeWorkFolder ("vant-bench-cache");

    const auto target = work.getChildFile ("bench.hvxshow");
    const auto largeMap = writeLargeMap (work);
    const auto mapBytes = largeMap.getSize();
    Times empty, large;
    bool failed = largeMap == juce::File();
    {
        testsupport::ignoreXErrors();
        const juce::ScopedJuceInitialiser_GUI gui;

        benchsupport::answerShowDialogsWith (target, failed);

        sim::ConsoleSimulator source (sim::ConsoleSimulator::normalProductId, "source");
        sim::ConsoleSimulator blank (sim::ConsoleSimulator::normalProductId, "blank");

        for (int pad = 0; pad < pads; ++pad)
            source.setPadSound (pad, 1, benchsupport::tone (pad, frames));

        DeviceManager::getInstance()->startThread();

        for (int round = 0; round < rounds && ! failed; ++round)
        {
            for (auto* times : { &empty, &large })
            {
                const auto map = times == &large ? largeMap : juce::File();

                resetCache (map);

                if (! source.plug() || ! benchsupport::waitForConnection (true))
                    return 1;

                const auto save = benchsupport::secondsFor ([] { saveShow(); });
                source.unplug();
                resetCache (map);

                if (! benchsupport::waitForConnection (false) || ! blank.plug() || ! benchsupport::waitForConnection (true))
                    return 1;

                const auto load = benchsupport::secondsFor ([&] { loadShow (target); });
                blank.unplug();

                if (! benchsupport::waitForConnection (false))
                    return 1;

                for (int pad = 0; pad < pads; ++pad)
                    failed = failed || blank.padSound (pad) != source.padSound (pad);

                times->save.push_back (save);
                times->load.push_back (load);
                times->both.push_back (save + load);

                for (auto* console : { &source, &blank })
                {
                    console->clearLog();
                    console->clearCommandLog();
                }
            }
        }

        PodcastComms::deleteInstance();
        DeviceManager::getInstance()->stopThread();
        ProgressComponent::deleteSharedWindow();
    }
    juce::DeletedAtShutdown::deleteAll();
    work.deleteRecursively();

    if (failed)
    {
        std::fprintf (stderr, "the show did not come back whole\n");
        return 1;
    }

    std::printf ("sounds_cache: %d pads of %.2f s, a map of %d other sounds (%.1f MB) against an empty cache\n", pads,
                 frames / 48000.0, otherSounds, (double) mapBytes / 1e6);

    const struct { const char* name; const std::vector<double>& large; const std::vector<double>& empty; } results[] = {
        { "save", large.save, empty.save }, { "load", large.load, empty.load }, { "save and load", large.both, empty.both },
    };

    for (const auto& r : results)
        std::printf ("  %-14s %6.2f s, empty cache %6.2f s, ratio %.2f  (target <= 1.5)\n", r.name, benchsupport::best (r.large),
                     benchsupport::best (r.empty), benchsupport::best (r.large) / benchsupport::best (r.empty));

    return 0;
}
} // namespace

int main()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "bench_sounds_cache opens progress windows: it needs an X display\n");
        return 77;
    }

    return run();
}
