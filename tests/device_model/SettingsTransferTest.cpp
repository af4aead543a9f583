// The console settings transfer jobs and the console settings file, against the simulated console.

#include "ConsoleFixture.h"

#include "device/ConsoleSettingsFile.h"
#include "support/WatchedFifo.h"

#include <sys/stat.h>


using namespace devicetest;

namespace
{
using Bytes = std::vector<std::uint8_t>;

const Bytes header { 'H', 'V', 'X', '_', 'S', 'E', 'T', '[', 'v', '1', '.', '0', '.', '0', ']', 0 };

Bytes pattern (std::size_t size, std::uint8_t seed)
{
    Bytes bytes (size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = (std::uint8_t) (seed + i * 7 + (i >> 8));
    return bytes;
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
}

void writeBytes (const juce::File& file, const Bytes& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

class SettingsTransfer : public ConsoleTest
{
protected:
    void TearDown() override
    {
        ConsoleTest::TearDown();
        folder.deleteRecursively();
    }

    void run (const std::function<void()>& queue)
    {
        console.clearCommandLog();
        console.clearLog();
        queue();
        ASSERT_TRUE (comms->waitUntilIdle());
    }

    /** The bulk reports (report 3) the host sent, without their report id. */
    std::vector<Bytes> bulkBlocksSent() const
    {
        std::vector<Bytes> blocks;
        for (const auto& entry : console.log())
            if (entry.fromHost && ! entry.bytes.empty() && entry.bytes[0] == 3)
                blocks.emplace_back (entry.bytes.begin() + 1, entry.bytes.begin() + 1 + 2048);
        return blocks;
    }

    juce::File folder = juce::File::createTempFile ("settings");
    juce::File file = folder.getChildFile ("Untitled.hvxsettings");

    void SetUp() override
    {
        ConsoleTest::SetUp();
        ASSERT_TRUE (folder.createDirectory());
    }
};
} // namespace

TEST_F (SettingsTransfer, DownloadWritesTheHeaderAndExactlyTheReportedBlock)
{
    // The console sends filler bytes after its block, and a block larger than one bulk report is
    // cut to the report: the file never holds a byte from outside the block received.
    struct Case { std::size_t consoleSize, fileBlock; };

    for (const auto& c : { Case { 1024, 1024 }, Case { 512, 512 }, Case { 4096, 2048 } })
    {
        const auto block = pattern (c.consoleSize, (std::uint8_t) c.consoleSize);
        console.setSettingsBlock (block);
        run ([&] { comms->saveDeviceSettings (file); });

        const auto bytes = readBytes (file);
        ASSERT_EQ (bytes.size(), 16 + c.fileBlock) << c.consoleSize;
        EXPECT_EQ (Bytes (bytes.begin(), bytes.begin() + 16), header);
        EXPECT_EQ (Bytes (bytes.begin() + 16, bytes.end()), Bytes (block.begin(), block.begin() + (long) c.fileBlock));
        EXPECT_EQ (frames(), (std::vector<Exchange> { { 20, 0 }, { 21, 0 } }));
    }

    // No temporary file is left beside the target.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (SettingsTransfer, AFailedDownloadKeepsTheOlderFile)
{
    const Bytes older { 1, 2, 3 };
    writeBytes (file, older);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);

    // A console without settings: nothing to write.
    console.setSettingsBlock ({});
    run ([&] { comms->saveDeviceSettings (file); });
    EXPECT_EQ (readBytes (file), older);
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 20, 0 } }));

    // The block never arrives (the replies to commands 20 and 21 do): the job gives up after 5 s.
    console.setSettingsBlock (pattern (1024, 1));
    console.injectFault ({ sim::Fault::Kind::delay, 0, 0 });
    console.injectFault ({ sim::Fault::Kind::delay, 0, 0 });
    console.injectFault ({ sim::Fault::Kind::drop, 0, 0 });
    run ([&] { comms->saveDeviceSettings (file); });
    EXPECT_EQ (readBytes (file), older);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A download that succeeds replaces the file, which stays as private as it was.
    run ([&] { comms->saveDeviceSettings (file); });
    EXPECT_EQ (readBytes (file), concat (header, pattern (1024, 1)));
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (SettingsTransfer, UploadSendsTheBlockThenZeros)
{
    const auto block = pattern (1024, 9);
    writeBytes (file, concat (header, block));
    console.setSettingsBlock (Bytes (1024, 0));

    // A longer file gives its first 1024 bytes after the header; the rest is never looked at.
    const auto longer = folder.getChildFile ("Longer.hvxsettings");
    writeBytes (longer, concat (concat (header, pattern (1024, 5)), pattern (5000, 6)));
    run ([&] { comms->loadDeviceSettings (longer); });
    EXPECT_EQ (console.settingsBlock(), pattern (1024, 5));

    run ([&] { comms->loadDeviceSettings (file); });

    EXPECT_EQ (console.settingsBlock(), block);
    EXPECT_EQ (frames(), (std::vector<Exchange> { { 20, 0 }, { 21, 0 } }));

    const auto blocks = bulkBlocksSent();
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks[0], concat (block, Bytes (1024, 0)));

    // The console acknowledged the block with a report 4, the last report of the exchange.
    const auto log = console.log();
    ASSERT_FALSE (log.empty());
    EXPECT_FALSE (log.back().fromHost);
    EXPECT_EQ (log.back().bytes[0], 4);
    // dump names the block by its CRC-32.
    EXPECT_EQ (console.stateAsJson()["console"]["settingsCrc32"].toString(),
               juce::String::toHexString ((juce::int64) sim::ConsoleSimulator::crc32 (block.data(), block.size())).paddedLeft ('0', 8));
}

TEST_F (SettingsTransfer, TheUploadTakesTheAcknowledgementOfItsBlock)
{
    writeBytes (file, concat (header, pattern (1024, 6)));
    console.setSettingsBlock (Bytes (1024, 0));

    // An acknowledgement left unread would be taken as the reply to the next command.
    run ([&]
    {
        comms->loadDeviceSettings (file);
        comms->requestPadName (3);
    });

    EXPECT_EQ (console.settingsBlock(), pattern (1024, 6));
    EXPECT_EQ (comms->getShowData().getPad (3).name, "Pad 3");
}

TEST_F (SettingsTransfer, TheConsoleDropsAnUploadThatACommandInterrupts)
{
    const auto before = pattern (1024, 4);
    console.setSettingsBlock (before);

    // Command 21 (write), then another command where the block should have come, then a block.
    bool acknowledged = false;
    run ([&]
    {
        comms->addJob ([&]
        {
            auto& device = DeviceManager::getInstance()->getDevice();
            std::uint32_t size = 0;
            MixdeckDevice::Block block;
            block.fill (0x11);
            MixdeckDevice::Frame reply {};
            acknowledged = device.beginSettingsUpload() && device.getSettingsSize (size) && device.writeBulkReport (block.data())
                           && device.AwaitHidReport4 (reply.data()) && reply[0] == 0;
        });
    });

    EXPECT_FALSE (acknowledged);
    EXPECT_EQ (console.settingsBlock(), before);
}

TEST_F (SettingsTransfer, AFileThatCannotBeSentSendsNothing)
{
    auto otherVersion = header;
    otherVersion[13] = '1';
    auto noZeroByte = header;
    noZeroByte[15] = ' ';

    const std::pair<const char*, Bytes> files[] = {
        { "other version", concat (otherVersion, pattern (1024, 2)) },
        { "no zero byte", concat (noZeroByte, pattern (1024, 2)) },
        { "short block", concat (header, pattern (1000, 2)) },
        { "header only", header },
        { "empty", {} },
    };

    const auto before = pattern (1024, 77);
    console.setSettingsBlock (before);

    for (const auto& [name, bytes] : files)
    {
        writeBytes (file, bytes);
        run ([&] { comms->loadDeviceSettings (file); });
        EXPECT_TRUE (console.commandLog().empty()) << name;
        EXPECT_TRUE (bulkBlocksSent().empty()) << name;
    }

    run ([&] { comms->loadDeviceSettings (folder.getChildFile ("missing.hvxsettings")); });
    EXPECT_TRUE (console.commandLog().empty());

    // Nothing but a plain file is read: a FIFO, directly or through a link, is not waited on.
    const testsupport::WatchedFifo fifo (folder.getChildFile ("pipe.hvxsettings").getFullPathName().toStdString());
    ASSERT_TRUE (fifo.wasMade());
    ASSERT_TRUE (folder.getChildFile ("pipe.hvxsettings").createSymbolicLink (folder.getChildFile ("link.hvxsettings"), true));
    ASSERT_TRUE (folder.getChildFile ("folder.hvxsettings").createDirectory());

    for (const auto* name : { "pipe.hvxsettings", "link.hvxsettings", "folder.hvxsettings" })
    {
        run ([&] { comms->loadDeviceSettings (folder.getChildFile (name)); });
        EXPECT_TRUE (console.commandLog().empty()) << name;
    }

    EXPECT_FALSE (fifo.released());
    EXPECT_EQ (console.settingsBlock(), before);
}

TEST_F (SettingsTransfer, AConsoleWithAnotherSettingsSizeTakesNoFile)
{
    writeBytes (file, concat (header, pattern (1024, 3)));
    console.setSettingsBlock (Bytes (512, 0));

    run ([&] { comms->loadDeviceSettings (file); });

    EXPECT_EQ (frames(), (std::vector<Exchange> { { 20, 0 } }));
    EXPECT_TRUE (bulkBlocksSent().empty());
    EXPECT_EQ (console.settingsBlock(), Bytes (512, 0));
}
