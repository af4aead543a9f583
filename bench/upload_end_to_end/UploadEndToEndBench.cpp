// A whole pad upload (a 30-second 48 kHz stereo file: 2813 blocks, each answered by the console)
// against the simulated console answering at once, beside a raw ping-pong of as many 2049-byte
// report pairs over the same bus. Prints blocks per second of both and their ratio (target at
// least 0.8: the upload adds at most a fifth to what the bus itself costs). For the record it also
// times the same blocks sent through the console protocol alone (no file, no conversion), which
// shows how the cost divides between the protocol with the console's side and the conversion.
// What matters to a user is whether our side could ever hold back a real link: the upload is also
// set against the time a high-speed USB interrupt link (8 MB/s) needs for the same report bytes,
// both ways (target: at least 2, the link at least twice as slow as the upload on the bus).
// On a busy or virtual machine, wake-ups across processors make every figure swing: bench/run.sh
// runs it on one processor.

#include "../support/BenchSupport.h"
#include "device/MixdeckDevice.h"
#include "device/ShowData.h"
#include "files/PadSoundUpload.h"
#include "platform/Hid.h"
#include "sim/ConsoleSimulator.h"
#include "sim/EchoDevice.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using benchsupport::best;
using benchsupport::median;

constexpr int rounds = 7;
constexpr int reportLength = 2049;
constexpr std::uint16_t echoProductId = 0x00EE;
constexpr double seconds = 30;
constexpr int blocks = 2813;   // ceil (2 x 2 x 48000 x 30 / 2048)

double now()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool writeTestFile (const juce::File& file)
{
    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? format.createWriterFor (stream.get(), 48000, 2, 16, {}, 0)
                                                                       : nullptr);
    if (writer == nullptr)
        return false;

    stream.release();
    juce::AudioBuffer<float> buffer (2, 48000);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, 0.4f * (float) std::sin (i * 0.0576));
        buffer.setSample (1, i, 0.3f * (float) std::sin (i * 0.0864));
    }

    for (int second = 0; second < (int) seconds; ++second)
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;

    return true;
}

// Zero blocks of an upload of the same size, straight through the device object.
bool protocolOnly (MixdeckDevice& device)
{
    MixdeckDevice::Block block {};

    if (! device.beginPadUpload (1, 2, 48000 * (std::uint32_t) seconds, "bench"))
        return false;

    for (int i = 0; i < blocks; ++i)
        if (! device.writeBlock (block.data()))
            return false;

    return true;
}

class UploadThread : public juce::Thread
{
public:
    UploadThread (MixdeckDevice& d, const juce::File& f) : juce::Thread ("upload"), device (d), file (f) {}

    void run() override
    {
        result = AudioUtils::sendAudioFileToPad (device, model, file.getFullPathName(), *this, 0, "bench", {});
    }

    MixdeckDevice& device;
    juce::File file;
    ShowData model;
    int result = -1;
};

} // namespace

int main()
{
    const auto bus = juce::File::createTempFile ("vant-bench-bus");
    bus.createDirectory();
    ::setenv ("VANT_HID_BUS", bus.getFullPathName().toRawUTF8(), 1);
    const auto file = bus.getChildFile ("thirty-seconds.wav");

    if (! writeTestFile (file))
        return 1;

    std::vector<double> raw, upload, protocol;
    long long uploadBytes = 0;
    {
        sim::EchoDevice echo (echoProductId, reportLength);
        sim::ConsoleSimulator console;

        if (! echo.plug() || ! console.plug())
            return 1;

        const auto handle = benchsupport::openInterface (echoProductId);

        MixdeckDevice device;

        if (handle == nullptr || ! device.connectDevice())
            return 1;

        // Alternate the two so that neither gains from running first.
        for (int round = 0; round < rounds; ++round)
        {
            auto start = now();
            if (! benchsupport::rawPingPong (*handle, 3, blocks, reportLength, 1))
                return 1;
            raw.push_back (now() - start);

            start = now();
            if (! protocolOnly (device))
                return 1;
            protocol.push_back (now() - start);

            UploadThread thread (device, file);
            console.clearLog();
            start = now();
            thread.startThread();
            thread.waitForThreadToExit (-1);
            upload.push_back (now() - start);

            if (thread.result != AudioUtils::uploadSent || console.bulkBlocksReceived() != 2 * blocks)
            {
                std::fprintf (stderr, "the upload failed (%d)\n", thread.result);
                return 1;
            }

            uploadBytes = 0;
            for (const auto& entry : console.log())
                uploadBytes += (long long) entry.bytes.size();

            console.clearCommandLog();
            console.clearLog();
            echo.clearLog();
        }
    }
    bus.deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();

    const auto perSecond = [] (double ms) { return blocks * 1000.0 / ms; };
    std::printf ("upload_end_to_end: %d blocks per round (30 s of 48 kHz stereo), %d rounds (best / median)\n", blocks, rounds);
    std::printf ("  raw bus ping-pong (peer): %9.0f / %9.0f report pairs per second\n", perSecond (best (raw)), perSecond (median (raw)));
    std::printf ("  protocol alone:           %9.0f / %9.0f blocks per second (ratio %.3f / %.3f)\n", perSecond (best (protocol)),
                 perSecond (median (protocol)), best (raw) / best (protocol), median (raw) / median (protocol));
    std::printf ("  pad upload:               %9.0f / %9.0f blocks per second\n", perSecond (best (upload)), perSecond (median (upload)));
    std::printf ("  ratio upload / raw:       %9.3f / %9.3f  (target >= 0.8)\n", best (raw) / best (upload),
                 median (raw) / median (upload));

    constexpr double highSpeedBytesPerMs = 8000.0;   // 8 MB/s
    const double linkMs = (double) uploadBytes / highSpeedBytesPerMs;
    std::printf ("  USB high speed, 8 MB/s:   %9.0f ms for the upload's %lld report bytes, both ways\n", linkMs, uploadBytes);
    std::printf ("  ratio link / upload:      %9.3f / %9.3f  (target >= 2)\n", linkMs / best (upload),
                 linkMs / median (upload));
    return 0;
}
