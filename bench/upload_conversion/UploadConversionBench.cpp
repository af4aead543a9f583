// The conversion of a 5-minute 44.1 kHz stereo WAV file into the console's 48 kHz 16-bit block
// stream (no device), beside `sox in.wav -r 48000 -b 16 -t raw out.raw` on the same file. Prints
// the ratio (sox time / conversion time: above 1 is faster than sox) and how much the resident
// memory grows while converting a 30-second and a 5-minute file (it should not grow with length).

#include "../support/BenchSupport.h"
#include "files/PadSoundConverter.h"
#include "files/VantAudioFormatManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using benchsupport::best;

constexpr int rounds = 5;

// Milliseconds on the steady clock; only differences between two calls mean anything, since the
// epoch is arbitrary.
double now()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident memory in KiB, from /proc.
long residentKiB()
{
    // Reads the VmRSS line of /proc/self/status, whose value is in kB; stol skips the spaces after
    // the colon and stops at " kB". It returns 0 when the file or the line is missing.
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return 0;
}

bool writeTestFile (const juce::File& file, double seconds)
{
    // Writes 16-bit stereo at 44.1 kHz: a 440 Hz tone on the left and a 660 Hz tone on the right,
    // one second per chunk.
    constexpr double rate = 44100;
    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? format.createWriterFor (stream.get(), rate, 2, 16, {}, 0)
                                                                       : nullptr);
    if (writer == nullptr)
        return false;

    // On success the writer owns the stream and deletes it, so the unique_ptr must let go of it.
    stream.release();
    juce::AudioBuffer<float> buffer (2, 44100);
    // For 300 s this is 13,230,000 frames, which is 300 whole chunks; the min below trims a last
    // partial chunk when seconds is not whole.
    const auto frames = (juce::int64) (seconds * rate);

    for (juce::int64 start = 0; start < frames; start += buffer.getNumSamples())
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The phase comes from the absolute frame index, so each tone continues smoothly
            // across chunk boundaries.
            const auto t = (double) (start + i) / rate;
            buffer.setSample (0, i, 0.4f * (float) std::sin (2 * 3.14159265 * 440 * t));
            buffer.setSample (1, i, 0.3f * (float) std::sin (2 * 3.14159265 * 660 * t + 1));
        }

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, (int) std::min<juce::int64> (buffer.getNumSamples(), frames - start)))
            return false;
    }

    return true;
}

struct Conversion
{
    double milliseconds = 0;
    juce::int64 blocks = 0;
    // Peak resident memory seen during the conversion, minus what was resident before it started.
    long memoryGrowthKiB = 0;
};

// Every block is made as the upload makes it; only the sending is left out.
Conversion convert (const juce::File& file)
{
    Conversion result;
    const auto before = residentKiB();
    long peak = before;
    const auto start = now();

    // Reader creation is inside the timed span, so opening and parsing the file counts toward the
    // conversion time.
    auto reader = VantAudioFormatManager::getInstance()->createReaderFor (file);
    AudioUtils::PadSoundConverter converter (*reader);
    std::uint8_t block[AudioUtils::PadSoundConverter::blockSize];
    std::uint32_t sum = 0;

    while (converter.getFramesLeft() > 0)
    {
        const int n = converter.readNextFrames();
        AudioUtils::PadSoundConverter::fillBlock (converter.getBuffer(), n, block);
        // Reading two bytes of every block makes each fillBlock result observable, so none of them
        // can be skipped.
        sum += block[0] + block[2047];

        // RSS is sampled only every 1024 blocks, so the /proc reads weigh little on the time; the
        // final sample is taken after the loop.
        if ((++result.blocks & 1023) == 0)
            peak = std::max (peak, residentKiB());
    }

    result.milliseconds = now() - start;
    result.memoryGrowthKiB = std::max (peak, residentKiB()) - before;

    if (sum == 0xFFFFFFFF)   // keeps the blocks from being optimised away
        std::printf (" ");

    return result;
}

double runSox (const juce::File& in, const juce::File& out)
{
    juce::ChildProcess sox;
    const auto start = now();

    // Returns -1 when sox cannot be started, runs past ten minutes, or exits non-zero.
    if (! sox.start (juce::StringArray { "sox", in.getFullPathName(), "-r", "48000", "-b", "16", "-t", "raw", out.getFullPathName() })
        || ! sox.waitForProcessToFinish (600000) || sox.getExitCode() != 0)
        return -1;

    return now() - start;
}

} // namespace

int main()
{
    const auto folder = juce::File::createTempFile ("vant-bench-conversion");
    folder.createDirectory();
    const auto longFile = folder.getChildFile ("five-minutes.wav");
    const auto shortFile = folder.getChildFile ("thirty-seconds.wav");

    if (! writeTestFile (longFile, 300) || ! writeTestFile (shortFile, 30))
    {
        std::fprintf (stderr, "cannot write the test files\n");
        return 1;
    }

    std::vector<double> ours, sox;
    Conversion last;

    for (int round = 0; round < rounds; ++round)
    {
        // The last round's result supplies the block count and the memory growth printed for the
        // 5-minute file.
        last = convert (longFile);
        ours.push_back (last.milliseconds);
        sox.push_back (runSox (longFile, folder.getChildFile ("out.raw")));
    }

    // The 30-second file is converted once; only its memory growth is reported.
    const auto shortRun = convert (shortFile);
    // best takes the minimum, so a single failed sox round (-1) hides the ratio for the whole run.
    const bool haveSox = best (sox) > 0;

    std::printf ("upload_conversion: 5-minute 44.1 kHz stereo 16-bit WAV to %lld blocks of 48 kHz 16-bit, %d rounds (best)\n",
                 (long long) last.blocks, rounds);
    std::printf ("  pad block conversion:                  %9.1f ms\n", best (ours));

    if (haveSox)
    {
        std::printf ("  sox -r 48000 -b 16 -t raw (peer):      %9.1f ms\n", best (sox));
        std::printf ("  ratio sox / conversion:                %9.2f  (target > 1: faster than sox)\n", best (sox) / best (ours));
    }
    else
    {
        std::printf ("  sox did not run: no ratio\n");
    }

    std::printf ("  resident memory growth, 30 s file:     %9ld KiB\n", shortRun.memoryGrowthKiB);
    std::printf ("  resident memory growth, 5 min file:    %9ld KiB  (target: about the same)\n", last.memoryGrowthKiB);

    // Removes the test files and out.raw before the JUCE singletons are deleted.
    folder.deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
