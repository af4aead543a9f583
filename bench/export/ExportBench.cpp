// Times the export of a generated 14-channel, 24-bit, 48 kHz recording into its nine track files
// against (a) the nine sox runs that produce the same tracks and (b) `cat SRC > /dev/null`, and
// prints the two ratios and the export's peak memory.
//
//   bench_export [seconds of audio, default 150] [work folder, default the system temporary folder]

#include "files/RecordingExport.h"

#include "RecordingFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>

namespace
{
// Reports the elapsed wall time even when the work fails, and hands the result back through ok so
// that the caller can stop its rounds.
double secondsOf (const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

bool shell (const std::string& command)
{
    // std::system gives -1 when no shell could be started, and WIFEXITED is false when the command
    // was killed by a signal, so only a normal exit with status 0 counts as success.
    const int status = std::system (command.c_str());
    return status != -1 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

std::string quoted (const juce::String& path)
{
    // Wraps the path in single quotes for the shell and turns each embedded quote into '\''
    // (close, escaped quote, reopen): a'b becomes 'a'\''b'.
    return "'" + path.replace ("'", "'\\''").toStdString() + "'";
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // ru_maxrss is the peak of the whole process so far and never falls, so the before and after
    // readings bracket the export rounds.
    return usage.ru_maxrss;
}
}

int main (int argc, char* argv[])
{
    // A non-numeric argument makes atoi return 0, which is clamped to one second.
    const int seconds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 150;
    const auto base = argc > 2 ? juce::File (juce::String (argv[2]))
                               : juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A fresh name each run, so leftovers of an earlier run are not reused.
    const auto work = base.getNonexistentChildFile ("vant-bench-export-", "", false);
    work.createDirectory();
    const auto source = work.getChildFile ("REC0001A.WAV");
    const auto ours = work.getChildFile ("ours");
    const auto theirs = work.getChildFile ("sox");
    ours.createDirectory();
    theirs.createDirectory();

    fixtures::RecordingSpec spec;
    spec.channels = 14;
    spec.frames = (std::int64_t) seconds * 48000;
    spec.cues = fixtures::numberedCues ({ 48000, 96000, 480000 });
    // 42 bytes per frame is 14 channels of 3 bytes; 150 s gives 7,200,000 frames, about 302 MB.
    std::printf ("generating %d s of 14-channel 24-bit audio (%.0f MB)...\n", seconds, (double) spec.frames * 42 / 1e6);
    if (! fixtures::writeRecording (source.getFullPathName().toStdString(), spec))
    {
        std::fprintf (stderr, "cannot write %s\n", source.getFullPathName().toRawUTF8());
        return 1;
    }

    PodcastRecord record;
    if (! AudioUtils::readRecordingInfo (source.getFullPathName(), record))
    {
        std::fprintf (stderr, "the generated recording was not accepted\n");
        return 1;
    }
    record.files.push_back (source.getFullPathName());

    // Every contender reads the source from the page cache: one untimed read first.
    bool ok = shell ("cat " + quoted (source.getFullPathName()) + " > /dev/null");

    // Start high so that the first std::min takes the measured time.
    double catTime = 1e9, exportTime = 1e9, soxTime = 1e9;
    const long memoryBefore = peakResidentKiB();
    // The best of three rounds counts; the loop ends at the first failure.
    for (int round = 0; round < 3 && ok; ++round)
    {
        catTime = std::min (catTime, secondsOf ([&] { return shell ("cat " + quoted (source.getFullPathName()) + " > /dev/null"); }, ok));

        // Each round writes into an empty folder, as sox does below.
        ours.deleteRecursively();
        ours.createDirectory();
        exportTime = std::min (exportTime, secondsOf ([&] {
            AudioUtils::ExportContext context;
            return AudioUtils::deinterleaveRecording (ours, record, "Bench", context);
        }, ok));
    }
    const long memoryAfter = peakResidentKiB();

    // One entry per track file: "1 2" keeps channels 1 and 2 as a two-channel track, "3" makes a
    // mono track.
    const char* remixes[] = { "1 2", "3", "4", "5", "6", "7 8", "9 10", "11 12", "13 14" };
    // sox is timed once, over all nine runs together.
    if (ok)
        soxTime = secondsOf ([&] {
            for (int t = 0; t < 9; ++t)
                if (! shell ("sox " + quoted (source.getFullPathName()) + " -b 24 "
                             + quoted (theirs.getChildFile ("track" + juce::String (t + 1) + ".wav").getFullPathName())
                             + " remix " + remixes[t]))
                    return false;
            return true;
        }, ok);

    // The work folder is removed before any failure is reported, so a failed run leaves nothing
    // behind.
    work.deleteRecursively();
    if (! ok)
    {
        std::fprintf (stderr, "a run failed (is sox installed?)\n");
        return 1;
    }

    std::printf ("export: %.3f s   sox (9 runs): %.3f s   cat: %.3f s\n", exportTime, soxTime, catTime);
    std::printf ("peak memory: %.1f MB (%.1f MB before the export runs)\n", memoryAfter / 1024.0, memoryBefore / 1024.0);
    // A ratio of 5 means the export is five times faster than the nine sox runs.
    std::printf ("ratio sox / export: %.2f (target >= 5)\n", soxTime / exportTime);
    std::printf ("ratio export / cat: %.2f (target <= 3)\n", exportTime / catTime);
    return 0;
}
