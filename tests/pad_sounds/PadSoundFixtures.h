#pragma once

// Shared by the pad sound tests: scratch folders, test audio files, a worker thread to run the
// transfer routines on, and a simulated console with the device object connected to it.

#include "device/MixdeckDevice.h"
#include "device/ShowData.h"
#include "sim/ConsoleSimulator.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace padtest
{
using Bytes = std::vector<std::uint8_t>;

/** A fresh folder, removed with its contents at the end. */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vant-pads-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** sample (channel, frame) -> value in -1..1. */
using Signal = std::function<float (int channel, juce::int64 frame)>;

/** A sine of the given frequency and amplitude, a different phase per channel. */
inline Signal sine (double frequency, double sampleRate, float amplitude = 0.5f)
{
    return [=] (int channel, juce::int64 frame)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) frame / sampleRate
                                             + channel * 0.7);
    };
}

/** Writes a WAV file with the framework's writer. */
inline void writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 frames, const Signal& signal,
                      int bitsPerSample = 16)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                            bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    juce::AudioBuffer<float> buffer (channels, 4096);

    for (juce::int64 start = 0; start < frames; start += buffer.getNumSamples())
    {
        const auto n = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), frames - start);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, signal (c, start + i));

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, n));
    }
}

/** The bytes of a plain PCM WAV file of silence, with whatever rate and channel count its header
    is given (the framework's writer refuses the ones a hostile file may have). */
inline juce::MemoryBlock rawWav (std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t frames)
{
    const auto frameBytes = (std::uint32_t) (channels * bitsPerSample / 8);
    const auto dataBytes = frameBytes * frames;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bitsPerSample);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

inline Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
}

inline std::uint32_t u32At (const Bytes& bytes, size_t offset)
{
    return (std::uint32_t) bytes[offset] | ((std::uint32_t) bytes[offset + 1] << 8)
           | ((std::uint32_t) bytes[offset + 2] << 16) | ((std::uint32_t) bytes[offset + 3] << 24);
}

inline std::uint16_t u16At (const Bytes& bytes, size_t offset)
{
    return (std::uint16_t) (bytes[offset] | (bytes[offset + 1] << 8));
}

/** The bytes of a WAV file's "data" chunk (the files the framework writes have it after "fmt "). */
inline Bytes wavData (const juce::File& file)
{
    const auto bytes = readBytes (file);

    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = u32At (bytes, at + 4);

        if (std::equal (bytes.begin() + (long) at, bytes.begin() + (long) at + 4, "data"))
            return Bytes (bytes.begin() + (long) at + 8, bytes.begin() + (long) std::min<size_t> (bytes.size(), at + 8 + size));

        at += 8 + size + (size & 1);
    }

    return {};
}

/** Runs a routine on a juce::Thread (the transfer routines look at its stop request). */
class Worker : public juce::Thread
{
public:
    explicit Worker (std::function<void (juce::Thread&)> routine)
        : juce::Thread ("pad test worker"), work (std::move (routine)) {}

    ~Worker() override { stopThread (-1); }

    /** Starts the routine and waits for it to end (at most timeoutMs). */
    bool runToEnd (int timeoutMs = 60000)
    {
        startThread();
        return waitForThreadToExit (timeoutMs);
    }

    void run() override { work (*this); }

private:
    std::function<void (juce::Thread&)> work;
};

/** One private bus per test process, set before anything enumerates. */
inline void usePrivateBus()
{
    static testsupport::PrivateBus bus;
}

/** The simulated console with the device object connected to it, and a console model. */
class ConsoleRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (device.connectDevice());
        console.clearCommandLog();
    }

    void TearDown() override
    {
        device.disconnect();
        console.unplug();
    }

    /** The command ids of the frames (not data blocks) the console received since the log was cleared. */
    std::vector<int> commandIds() const
    {
        std::vector<int> ids;

        for (const auto& entry : console.commandLog())
            if (! entry.isDataBlock)
                ids.push_back (entry.command());

        return ids;
    }

    // The bus is chosen before the console is made: a device takes its bus folder when constructed.
    struct PrivateBusFirst
    {
        PrivateBusFirst() { usePrivateBus(); }
    } privateBusFirst;

    sim::ConsoleSimulator console;
    MixdeckDevice device;
    ShowData model;
    ScratchFolder scratch;
};
}
