// Saves a full show (every pad holding 10 s of 48 kHz 16-bit mono, read back from the console, the
// sounds cache empty) from the simulated console and loads it onto a blank one, behind the
// progress windows as in the application. Prints:
//   - save and load against the console link's physical limit for the same bytes (high-speed USB
//     interrupt transfers: 1024 bytes per 125 us microframe, 8.192 MB/s): limit time / our time,
//     target at least 2, so that our side is never the bottleneck. Beside the elapsed time, which
//     includes the simulated console's own pacing and the progress windows' 100 ms completion
//     check, it gives the processor time of the whole process (our side and the simulator);
//   - the archive step against `zip -9` of the same files: our time / zip's, target at most 1.5;
//   - peak memory with all 64 pads against a run with 8, less the sounds the two simulated consoles
//     in this process hold: target flat (ratio near 1).
// Needs an X display (bench/run.sh starts one).
//
//   bench_show_transfer [pads, default 64]

#include "../support/ConsoleBenchSupport.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/ProgressComponent.h"
#include "files/ShowArchive.h"
#include "files/ShowFile.h"
#include "sim/ConsoleSimulator.h"
#include "support/IgnoreXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

namespace
{
constexpr double linkBytesPerSecond = 1024.0 * 8000.0;
constexpr int frames = 48000 * 10;

double processorSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double elapsed = 0, processor = 0;
};

Timing timingOf (const std::function<void()>& work)
{
    const auto before = processorSeconds();
    Timing timing;
    timing.elapsed = benchsupport::secondsFor (work);
    timing.processor = processorSeconds() - before;
    return timing;
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Keeps the simulated consoles' report logs short: they would otherwise grow with every block and
// show in the peak memory as if our side held them.
class LogTrimmer : private juce::Timer
{
public:
    explicit LogTrimmer (std::vector<sim::ConsoleSimulator*> c) : consoles (std::move (c)) { startTimer (20); }
    ~LogTrimmer() override { stopTimer(); }

private:
    void timerCallback() override
    {
        for (auto* console : consoles)
        {
            console->clearLog();
            console->clearCommandLog();
        }
    }

    std::vector<sim::ConsoleSimulator*> consoles;
};

// Runs this program again with fewer pads and returns the peak memory it reports.
long peakOfRunWith (int pads)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! child.start (juce::StringArray { self, juce::String (pads) }))
        return -1;

    const auto output = child.readAllProcessOutput();
    return output.fromLastOccurrenceOf ("peak memory:", false, false).trim().getLargeIntValue();
}

int run (int pads, long fewerPadsPeak)
{
    const auto work = benchsupport::makeWorkFolder ("vant-bench-show");

    const auto target = work.getChildFile ("bench.hvxshow");
    Timing save, load;
    double archiveSeconds = 0, zipSeconds = 0;
    bool failed = false;
    {
        testsupport::ignoreXErrors();
        const juce::ScopedJuceInitialiser_GUI gui;

        benchsupport::answerShowDialogsWith (target, failed);

        sim::ConsoleSimulator source (sim::ConsoleSimulator::normalProductId, "source");
        sim::ConsoleSimulator blank (sim::ConsoleSimulator::normalProductId, "blank");

        for (int pad = 0; pad < pads; ++pad)
            source.setPadSound (pad, 1, benchsupport::tone (pad, frames));

        const LogTrimmer trimmer ({ &source, &blank });
        DeviceManager::getInstance()->startThread();

        if (! source.plug() || ! benchsupport::waitForConnection (true))
            return 1;

        save = timingOf ([] { saveShow(); });

        source.unplug();

        if (! benchsupport::waitForConnection (false) || ! blank.plug() || ! benchsupport::waitForConnection (true))
            return 1;

        load = timingOf ([&] { loadShow (target); });

        for (int pad = 0; pad < pads; ++pad)
            failed = failed || blank.padSound (pad) != source.padSound (pad);

        // The archive step alone, and zip -9 on the same files.
        const auto files = work.getChildFile ("files");
        juce::ZipFile (target).uncompressTo (files);
        archiveSeconds = benchsupport::secondsFor ([&] { ShowArchive::write (files, work.getChildFile ("ours.zip")); });
        const auto command = "cd '" + files.getFullPathName() + "' && zip -9 -q -r '" + work.getChildFile ("theirs.zip").getFullPathName() + "' .";
        zipSeconds = benchsupport::secondsFor ([&] { failed = failed || std::system (command.toRawUTF8()) != 0; });

        PodcastComms::deleteInstance();
        DeviceManager::getInstance()->stopThread();
        ProgressComponent::deleteSharedWindow();
        blank.unplug();
    }
    juce::DeletedAtShutdown::deleteAll();
    work.deleteRecursively();

    if (failed)
    {
        std::fprintf (stderr, "the show did not come back whole\n");
        return 1;
    }

    const auto bytes = (double) pads * frames * 2;
    const auto limit = bytes / linkBytesPerSecond;
    std::printf ("show_transfer: %d pads of 10 s (%.1f MB of sound), link limit %.2f s\n", pads, bytes / 1e6, limit);

    for (const auto& [name, timing] : { std::pair<const char*, Timing> { "save (read back)", save }, { "load", load } })
        std::printf ("  %-17s %6.2f s elapsed, ratio %.2f; %6.2f s processor, ratio %.2f  (target >= 2)\n", name, timing.elapsed,
                     limit / timing.elapsed, timing.processor, limit / timing.processor);

    std::printf ("  archive step:     %6.2f s, zip -9 %6.2f s, ratio %.2f  (target <= 1.5)\n", archiveSeconds, zipSeconds,
                 archiveSeconds / zipSeconds);

    // Both simulated consoles end up holding every sound.
    const auto peak = peakResidentKiB() - (long) (2 * bytes / 1024);

    if (fewerPadsPeak > 0)
        std::printf ("  peak memory:      %ld KiB, with 8 pads %ld KiB, ratio %.2f  (target: flat, near 1)\n", peak, fewerPadsPeak,
                     (double) peak / (double) fewerPadsPeak);
    else
        std::printf ("  peak memory: %ld\n", peak);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "bench_show_transfer opens progress windows: it needs an X display\n");
        return 77;
    }

    if (argc > 1)
        return run (juce::jlimit (1, 64, std::atoi (argv[1])), 0);

    // The smaller run first, in a process of its own, before this one changes its environment.
    return run (64, peakOfRunWith (8));
}
