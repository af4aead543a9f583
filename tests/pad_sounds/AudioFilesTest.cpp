// The audio format manager, the transfer-file list, 64-bit positions of CFile, and real files
// (an MP3 made by lame, a 96 kHz WAV) sent to the simulated console and read back.

#include "PadSoundFixtures.h"

#include "files/CFile.h"
#include "files/PadSoundDownload.h"
#include "files/PadSoundUpload.h"
#include "files/TransferFileCleanUp.h"
#include "files/VantAudioFormatManager.h"

using namespace padtest;
using namespace AudioUtils;

namespace
{
/** Runs a program with its arguments; its exit code, or -1 when it could not run. */
int run (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    // readAllProcessOutput returns only after the program closes its output. The wait after it
    // then bounds the rest at 60 seconds; a program still running then gives -1.
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    return process.waitForProcessToFinish (60000) ? (int) process.getExitCode() : -1;
}

bool haveProgram (const juce::String& name)
{
    // command -v exits 0 only when the shell finds the program.
    return run ({ "sh", "-c", "command -v " + name }) == 0;
}

TEST (VantAudioFormatManager, BasicFormatsWavFirst)
{
    auto& formats = *VantAudioFormatManager::getInstance();
    EXPECT_EQ (formats.getWildcardForAllFormats(), "*.wav;*.bwf;*.aiff;*.aif;*.aifc;*.flac;*.ogg;*.mp3");
    EXPECT_EQ (formats.getFormatManager().getDefaultFormat()->getFormatName(), "WAV file");

    ScratchFolder scratch;
    writeWav (scratch["ok.wav"], 44100, 2, 10, sine (100, 44100));
    // Starts like a WAV header but has no usable chunks, so no reader may be made for it.
    scratch["noise.wav"].replaceWithText ("RIFF....WAVEjunkjunk");
    scratch["tone.xyz"].replaceWithText ("whatever");

    EXPECT_NE (formats.createReaderFor (scratch["ok.wav"]), nullptr);
    EXPECT_EQ (formats.createReaderFor (scratch["noise.wav"]), nullptr);
    EXPECT_EQ (formats.createReaderFor (scratch["tone.xyz"]), nullptr);
    EXPECT_EQ (formats.createReaderFor (scratch["missing.wav"]), nullptr);
}

TEST (TransferFileCleanUp, DeletesListedFilesSkipsTheRestAndEmptiesTheList)
{
    ScratchFolder scratch;
    scratch["a.wav"].replaceWithText ("a");
    scratch["kept.wav"].replaceWithText ("k");
    scratch["folder"].createDirectory();

    auto& list = *TransferFileCleanUp::getInstance();
    list.clear();
    // The list gets a duplicate, a file that does not exist and a folder. The next line adds a
    // relative path. deleteFiles must get through all of them, remove only the real file and leave
    // the folder.
    for (const auto& name : { "a.wav", "gone.wav", "folder", "a.wav" })
        list.add (scratch[name].getFullPathName());
    list.add ("relative/path.wav");

    list.deleteFiles();
    EXPECT_FALSE (scratch["a.wav"].exists());
    EXPECT_TRUE (scratch["kept.wav"].existsAsFile());
    EXPECT_TRUE (scratch["folder"].isDirectory());
    EXPECT_TRUE (list.getFiles().isEmpty());
}

TEST (CFile, SeeksAndTellsPast4GiB)
{
    ScratchFolder scratch;
    const auto path = scratch["sparse.bin"].getFullPathName();
    // 5 << 30 is 5368709120, past the 4294967296 limit of a 32-bit offset. The bytes before it are
    // never written, so the file stays cheap to make.
    const juce::int64 far = (juce::int64) 5 << 30;

    CFile writer;
    ASSERT_EQ (writer.open (path, "wb"), CFile::ok);
    ASSERT_EQ (writer.seek (far), CFile::ok);
    ASSERT_EQ (writer.write (1, "x"), CFile::ok);
    EXPECT_EQ (writer.tell(), far + 1);
    ASSERT_EQ (writer.close(), CFile::ok);

    CFile reader;
    ASSERT_EQ (reader.open (path, "rb"), CFile::ok);
    // The length is the offset of the one written byte plus one.
    EXPECT_EQ (reader.getLength(), far + 1);
    ASSERT_EQ (reader.seek (far), CFile::ok);
    char c = 0;
    ASSERT_EQ (reader.read (1, &c), CFile::ok);
    EXPECT_EQ (c, 'x');
}

class RealFilesTest : public ConsoleRig
{
protected:
    /** Uploads file to pad 0, reads it back as WAV, and has sox check the result. */
    void roundTrip (const juce::File& file, std::uint32_t expectedFrames, int expectedChannels)
    {
        int uploaded = -1;
        bool downloaded = false;
        const auto back = scratch["back.wav"];

        // The upload and download take the worker's thread, so they run off the test thread.
        // runToEnd reports whether the work finished.
        Worker worker ([&] (juce::Thread& thread)
        {
            uploaded = sendAudioFileToPad (device, model, file.getFullPathName(), thread, 0, "real", {});
            downloaded = readPadAudioToWav (device, back, thread, 0, {});
        });
        ASSERT_TRUE (worker.runToEnd());
        ASSERT_EQ (uploaded, uploadSent);
        ASSERT_TRUE (downloaded);

        juce::String info;
        // Whatever the source's rate and depth, the pad's sound must come back as 48 kHz 16-bit
        // with the expected frame count.
        ASSERT_EQ (run ({ "sox", "--i", back.getFullPathName() }, &info), 0) << info;
        EXPECT_TRUE (info.contains ("Sample Rate    : 48000")) << info;
        EXPECT_TRUE (info.contains ("Channels       : " + juce::String (expectedChannels))) << info;
        EXPECT_TRUE (info.contains ("16-bit")) << info;
        EXPECT_TRUE (info.contains ("= " + juce::String (expectedFrames) + " samples")) << info;
        // stat reads every sample, so a WAV with a damaged body fails here even when its header
        // passes.
        EXPECT_EQ (run ({ "sox", back.getFullPathName(), "-n", "stat" }), 0);
    }
};

TEST_F (RealFilesTest, A96kHzWavReadsBackAsAValidWav)
{
    if (! haveProgram ("sox"))
        GTEST_SKIP() << "sox is not installed";

    const auto file = scratch["hi-res.wav"];
    // 192000 frames at 96 kHz is two seconds, which makes 96000 frames at 48 kHz.
    writeWav (file, 96000, 2, 96000 * 2, sine (1000, 96000), 24);
    roundTrip (file, 96000, 2);
}

TEST_F (RealFilesTest, AnMp3ReadsBackAsAValidWav)
{
    if (! haveProgram ("lame") || ! haveProgram ("sox"))
        GTEST_SKIP() << "lame or sox is not installed: no MP3 can be made";

    const auto source = scratch["source.wav"];
    writeWav (source, 44100, 1, 44100, sine (440, 44100));
    const auto mp3 = scratch["song.mp3"];
    // Encodes the one-second mono tone at 128 kbit/s, without progress output.
    ASSERT_EQ (run ({ "lame", "--quiet", "-b", "128", source.getFullPathName(), mp3.getFullPathName() }), 0);

    // One second of sound: the encoder's delay and padding are not part of it.
    roundTrip (mp3, 48000, 1);
}
}
