// Saves a full show (every pad holding 10 s of 48 kHz 16-bit mono, read back from the console, the
// sounds cache empty) from the simulated console and loads it onto a blank one, behind the
// progress windows as in the application. Prints:
//   - save and load against the console link's physical limit for the same bytes (high-speed USB
//     interrupt transfers: 1024 bytes per 125 us microframe, 8.192 MB/s): limit time / our time,
//     target at least 2, so that our side is never the bottleneck;
//   - the archive step against `zip -9` of the same files: our time / zip's, target at most 1.5;
//   - peak memory with all 64 pads against a run with 8: target flat (ratio near 1).
// Needs an X display (bench/run.sh starts one).
//
//   bench_show_transfer [pads, default 64]

#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/ProgressComponent.h"
#include "files/ShowArchive.h"
#include "files/ShowDialogs.h"
#include "files/ShowFile.h"
#include "sim/ConsoleSimulator.h"
#include "support/IgnoreXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

namespace
{
constexpr double linkBytesPerSecond = 1024.0 * 8000.0;
constexpr int frames = 48000 * 10;

double secondsFor (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool waitForConnection (bool connected)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (DeviceManager::getInstance()->isConnected() == connected)
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return false;
}

sim::ConsoleSimulator::Audio tone (int pad)
{
    sim::ConsoleSimulator::Audio pcm ((size_t) frames * 2);

    for (int i = 0; i < frames; ++i)
    {
        const auto s = (std::int16_t) (12000 * std::sin (i * (0.01 + 0.001 * pad)));
        pcm[(size_t) (2 * i)] = (std::uint8_t) (s & 0xff);
        pcm[(size_t) (2 * i + 1)] = (std::uint8_t) ((std::uint16_t) s >> 8);
    }

    return pcm;
}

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

int run (int pads, bool compareMemory)
{
    const auto work = juce::File::createTempFile ("vant-bench-show");
    work.getChildFile ("bus").createDirectory();
    work.getChildFile ("tmp").createDirectory();
    ::setenv ("VANT_HID_BUS", work.getChildFile ("bus").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", work.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", work.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", work.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    const auto target = work.getChildFile ("bench.hvxshow");
    double saveSeconds = 0, loadSeconds = 0, archiveSeconds = 0, zipSeconds = 0;
    bool failed = false;
    {
        testsupport::ignoreXErrors();
        const juce::ScopedJuceInitialiser_GUI gui;

        ShowDialogs dialogs;
        dialogs.chooseShowToSave = [&] (const juce::File&) { return target; };
        dialogs.chooseShowToOpen = [&] (const juce::File&) { return target; };
        dialogs.showMessage = [&] (const juce::String& message) { std::fprintf (stderr, "%s\n", message.toRawUTF8()); failed = true; };
        ShowDialogs::set (dialogs);

        sim::ConsoleSimulator source (sim::ConsoleSimulator::normalProductId, "source");
        sim::ConsoleSimulator blank (sim::ConsoleSimulator::normalProductId, "blank");

        for (int pad = 0; pad < pads; ++pad)
            source.setPadSound (pad, 1, tone (pad));

        DeviceManager::getInstance()->startThread();

        if (! source.plug() || ! waitForConnection (true))
            return 1;

        saveSeconds = secondsFor ([] { saveShow(); });

        source.unplug();

        if (! waitForConnection (false) || ! blank.plug() || ! waitForConnection (true))
            return 1;

        loadSeconds = secondsFor ([&] { loadShow (target); });

        for (int pad = 0; pad < pads; ++pad)
            failed = failed || blank.padSound (pad) != source.padSound (pad);

        // The archive step alone, and zip -9 on the same files.
        const auto files = work.getChildFile ("files");
        juce::ZipFile (target).uncompressTo (files);
        archiveSeconds = secondsFor ([&] { ShowArchive::write (files, work.getChildFile ("ours.zip")); });
        const auto command = "cd '" + files.getFullPathName() + "' && zip -9 -q -r '" + work.getChildFile ("theirs.zip").getFullPathName() + "' .";
        zipSeconds = secondsFor ([&] { failed = failed || std::system (command.toRawUTF8()) != 0; });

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
    std::printf ("show_transfer: %d pads of 10 s (%.1f MB of sound)\n", pads, bytes / 1e6);
    std::printf ("  save (read back):  %7.2f s, link limit %6.2f s, ratio %.2f  (target >= 2)\n", saveSeconds, limit, limit / saveSeconds);
    std::printf ("  load:              %7.2f s, link limit %6.2f s, ratio %.2f  (target >= 2)\n", loadSeconds, limit, limit / loadSeconds);
    std::printf ("  archive step:      %7.2f s, zip -9 %6.2f s, ratio %.2f  (target <= 1.5)\n", archiveSeconds, zipSeconds,
                 archiveSeconds / zipSeconds);

    const auto peak = peakResidentKiB();

    if (compareMemory)
    {
        const auto fewer = peakOfRunWith (8);
        std::printf ("  peak memory:       %ld KiB, with 8 pads %ld KiB, ratio %.2f  (target: flat, near 1)\n", peak, fewer,
                     fewer > 0 ? (double) peak / (double) fewer : 0.0);
    }
    else
    {
        std::printf ("  peak memory: %ld\n", peak);
    }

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

    const int pads = argc > 1 ? juce::jlimit (1, 64, std::atoi (argv[1])) : 64;
    return run (pads, argc <= 1);
}
