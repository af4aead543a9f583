/*
 * Tests the radio device manager through ManagerFixture: the temporary .fwu images it writes and
 * later removes, the sweep of its per-user folder, the connection reports it gives for a simulated
 * module, and whole firmware updates, including those that fail. Each test first sets up what must
 * exist before the manager does, such as a plugged module or a prepared folder. It then calls
 * make(), which sets `manager` for the fixture. Messages are pumped with connects(), dispatchUntil
 * or dispatchFor. Results are read from `heard`, which records connections, percents, finishes and
 * failures in order, and from the simulated module's flash, mails and JSON state.
 */
#include "radio_engine/EngineFixture.h"
#include "radio_engine/ManagerFixture.h"

#include "engine/radio/FwuFile.h"

#include <atomic>
#include <chrono>

#include <sys/stat.h>
#include <zlib.h>

using namespace radiotest;

namespace
{
// Returns only the permission bits, because st_mode is masked with 0777, so a folder only its
// owner may enter gives 0700. The result of stat is not checked: a path that cannot be read leaves
// the zeroed struct, and the function returns 0.
int modeOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return static_cast<int> (info.st_mode & 0777);
}

// Reads the first 34 bytes of the image's address space through the parsed ranges and returns the
// 16-bit value at byte 32, low byte first. For example, bytes 0x16 and 0x01 there give 0x116.
// loRanges must already have been filled by fwuReadRanges.
std::uint16_t versionInImage (FwuFile& file)
{
    std::uint8_t bytes[34] {};
    std::uint32_t address = 0, length = sizeof (bytes);
    const auto position = fwuReadBlock (file, file.loRanges, address, bytes, length);
    // A read from address 0 is expected to return position 0. If it does not, the test fails, but
    // the version is still decoded from whatever the buffer holds.
    EXPECT_EQ (position, 0u);
    return static_cast<std::uint16_t> (bytes[32] | bytes[33] << 8);
}
}

// Making the manager writes one image per device of the simulated module. This test checks their
// size, name, folder and header against the simulator's recipes, and checks that destroying the
// manager deletes both images.
TEST_F (ManagerFixture, TheImagesAreUpdateFilesForTheModulesTwoDevices)
{
    make();
    const juce::File files[] { manager->getFileA(), manager->getFileB() };
    // The expected byte sizes of image A and image B, in the same order as files[].
    const std::int64_t sizes[] { 579584, 276480 };

    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (files[i].existsAsFile());
        EXPECT_EQ (files[i].getSize(), sizes[i]);
        EXPECT_TRUE (files[i].getFileName().startsWith ("temp_"));
        EXPECT_EQ (files[i].getFileExtension(), ".fwu");
        // imageFolder() is static, so each file is compared with the folder the manager settled on
        // rather than with temporary.folder.
        EXPECT_EQ (files[i].getParentDirectory(), RadioDeviceManager::imageFolder());

        FwuFile file (files[i].getFullPathName().toStdString());
        const auto* header = fwuReadHeader (file);
        ASSERT_NE (header, nullptr);
        // The ranges must be read after the header and before versionInImage, which walks
        // loRanges.
        ASSERT_TRUE (fwuReadRanges (file));
        EXPECT_NE (moduleTypeName (header->lo.deviceId), nullptr);
        EXPECT_EQ (versionInImage (file), 0x116);

        // Each serves one device of the simulated module, by its id and range.
        const auto& device = sim::radioImageRecipes[i];
        EXPECT_EQ (header->lo.deviceId, device.deviceId);
        EXPECT_EQ (header->lo.start, device.rangeStart);
        EXPECT_EQ (header->lo.size, device.rangeSize);
        // Each range must lie inside the device's window. With start S and size N, a range at
        // address a of size s passes only if S <= a and a + s <= S + N.
        for (const auto& range : file.loRanges)
            EXPECT_TRUE (range.address >= device.rangeStart && range.address + range.size <= device.rangeStart + device.rangeSize);
    }
    // The version the manager expects to install is the one written into the images.
    EXPECT_EQ (manager->getExpectedVersion(), 0x116);

    // Gone with the manager.
    manager.reset();
    EXPECT_FALSE (files[0].exists() || files[1].exists());
}

// The per-user folder (vant-radio- followed by the uid, under temporary.folder) is prepared before
// make(), because the sweep runs when the manager is made. A file beside that folder and a
// non-.fwu file inside it must survive; the stale .fwu inside it must not.
TEST_F (ManagerFixture, TheStartSweepsOnlyTheManagersOwnFolder)
{
    const auto shared = juce::File (temporary.folder).getChildFile ("someone_elses.fwu");
    ASSERT_TRUE (shared.replaceWithText ("not ours"));
    const auto own = juce::File (temporary.folder).getChildFile ("vant-radio-" + juce::String (static_cast<int> (::getuid())));
    ASSERT_TRUE (own.createDirectory());
    ::chmod (own.getFullPathName().toRawUTF8(), 0755);
    const auto leftover = own.getChildFile ("temp_1234.fwu");
    ASSERT_TRUE (leftover.replaceWithText ("from an earlier run"));
    const auto notAnImage = own.getChildFile ("notes.txt");
    ASSERT_TRUE (notAnImage.replaceWithText ("kept"));

    make();
    EXPECT_EQ (RadioDeviceManager::imageFolder(), own);
    EXPECT_EQ (modeOf (own), 0700);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (notAnImage.exists());
    EXPECT_TRUE (shared.exists());
    // Exactly two .fwu files remain: the leftover is gone, and only the new manager's two images
    // are present.
    EXPECT_EQ (own.findChildFiles (juce::File::findFiles, false, "*.fwu").size(), 2);
}

TEST_F (ManagerFixture, TheSweepLeavesTheImagesOfAnotherRunningUpdater)
{
    // The first manager's images must survive a second manager's sweep of the same folder, and the
    // second manager's destructor must remove only its own two files.
    make();
    const juce::File running[] { manager->getFileA(), manager->getFileB() };

    // A second updater starting meanwhile sweeps the folder they share, and leaves with its own.
    juce::File second[2];
    {
        // This manager is constructed directly rather than through make(). It is destroyed at the
        // end of the block, so its cleanup can be checked while the first manager still exists.
        RadioDeviceManager another;
        second[0] = another.getFileA();
        second[1] = another.getFileB();
        EXPECT_TRUE (second[0].existsAsFile() && second[1].existsAsFile());
        EXPECT_TRUE (running[0].existsAsFile() && running[1].existsAsFile());
    }
    EXPECT_FALSE (second[0].exists() || second[1].exists());
    EXPECT_TRUE (running[0].existsAsFile() && running[1].existsAsFile());
    // Image A of the running manager still has its full size after the second sweep.
    EXPECT_EQ (running[0].getSize(), 579584);
}

// The per-user folder name is made a symbolic link to another directory. The manager must then use
// no folder at all, so imageFolder() and getFileA() are empty, and it must not sweep the link's
// target, so keep.fwu stays.
TEST_F (ManagerFixture, AFolderThatIsNotARealFolderOfOursIsNotUsed)
{
    const auto own = juce::File (temporary.folder).getChildFile ("vant-radio-" + juce::String (static_cast<int> (::getuid())));
    const auto elsewhere = juce::File (temporary.folder).getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("keep.fwu").replaceWithText ("kept"));
    // JUCE creates the link at `own`, pointing at `elsewhere`, and replaces anything already at
    // that path.
    ASSERT_TRUE (elsewhere.createSymbolicLink (own, true));

    make();
    EXPECT_EQ (RadioDeviceManager::imageFolder(), juce::File());
    EXPECT_TRUE (elsewhere.getChildFile ("keep.fwu").exists());
    EXPECT_EQ (manager->getFileA(), juce::File());
}

//==============================================================================
TEST_F (ManagerFixture, TheModuleConnectsWithItsVersionAndGoesWhenUnplugged)
{
    // The module is plugged before make(), so it is already present when the manager is made.
    plugModule();
    make();
    ASSERT_TRUE (connects());
    EXPECT_TRUE (manager->isConnected());
    EXPECT_EQ (manager->getInstalledVersion(), sim::RadioModuleDevice::defaultVersion);

    module->unplug();
    // connections holds each report in order; the wait ends as soon as the latest one is false.
    ASSERT_TRUE (dispatchUntil ([&] { return ! heard.connections.back(); }, 3000));
    EXPECT_FALSE (manager->isConnected());
    EXPECT_EQ (manager->getInstalledVersion(), 0);

    // Stopping the thread stops the stack: the manager's dispatch timer goes too.
    ASSERT_TRUE (module->plug());
    // The test waits for the replug first, so stopThread is exercised while a module is connected;
    // the disconnection must then follow from stopping the thread alone.
    ASSERT_TRUE (dispatchUntil ([&] { return heard.connections.back(); }, 5000));
    manager->stopThread();
    EXPECT_FALSE (manager->hasThread());
    EXPECT_FALSE (manager->isConnected());
}

TEST_F (ManagerFixture, AHardwareTestThatIsNotConfirmedForTheVersionItemConnectsNothing)
{
    // Each fault spec is applied to a freshly plugged module. The manager is made only on the
    // first pass and its thread is restarted on each pass. connections is cleared first, so only
    // this pass's reports count.
    for (const char* fault : { "mute-hw-test", "hw-test-item:21" })
    {
        SCOPED_TRACE (fault);
        heard.connections.clear();
        plugModule ({}, fault);
        if (manager == nullptr)
            make();
        manager->startThread();
        dispatchFor (1500);
        // In 1.5 s of dispatch, exactly one report, a false one, may arrive.
        EXPECT_EQ (heard.connections, std::vector<bool> { false }) << "only the first enumeration's report";
        EXPECT_EQ (manager->getInstalledVersion(), 0);

        // Nothing starts an update without a confirmed module.
        manager->startFirmwareUpdate();
        // The thread is stopped and the module unplugged, so the next fault spec starts with no
        // module.
        manager->stopThread();
        module->unplug();
    }
}

TEST_F (ManagerFixture, NoModuleIsReportedAfterTheFirstEnumeration)
{
    make();
    manager->startThread();
    // No module is plugged here, so the wait is for the first report of any kind, and that report
    // must be a disconnection.
    ASSERT_TRUE (dispatchUntil ([&] { return ! heard.connections.empty(); }, 3000));
    EXPECT_FALSE (heard.connections.back());
}

//==============================================================================
TEST_F (ManagerFixture, BothDevicesAreUpdatedFromTheImages)
{
    plugModule();
    make();
    ASSERT_TRUE (connects());

    bool updatingSeen = false;
    manager->startFirmwareUpdate();
    // updatingSeen latches, so a true isUpdating() seen at any poll is kept. The wait ends only
    // once a finish has been heard and the flag has dropped again.
    ASSERT_TRUE (dispatchUntil ([&] {
        updatingSeen = updatingSeen || manager->isUpdating();
        return heard.finished > 0 && ! manager->isUpdating();
    }, 60000));
    EXPECT_TRUE (updatingSeen);
    EXPECT_EQ (heard.finished, 1) << "finished once, when both devices were verified";

    // Each device's passes: checking, writing and verifying, each rising; checking and verifying
    // reach 100.
    std::vector<std::vector<int>> passes;
    // Splits the stream of percents into passes: a value not above the one before it starts a new
    // pass. For example, 20, 60, 100, 5, 40, 10 gives [20, 60, 100], [5, 40] and [10]. A repeated
    // value would also start a pass, so the count of 6 also requires strictly rising reports
    // within each pass.
    for (std::size_t i = 0; i < heard.percents.size(); ++i)
    {
        if (i == 0 || heard.percents[i] <= heard.percents[i - 1])
            passes.emplace_back();
        passes.back().push_back (heard.percents[i]);
    }
    ASSERT_EQ (passes.size(), 6u) << ::testing::PrintToString (heard.percents);
    // Passes 0, 2, 3 and 5 are each device's checking and verifying passes; passes 1 and 4, the
    // writing passes, need not end at 100.
    for (std::size_t pass : { 0, 2, 3, 5 })
        EXPECT_EQ (passes[pass].back(), 100) << pass;
    EXPECT_LT (passes[1].size(), passes[0].size()) << "only the blocks that differ are written";

    // The module's flash now holds the images, and it restarted with their version.
    const auto devices = module->devices();
    ASSERT_EQ (devices.size(), 2u);
    const auto dump = module->stateAsJson();
    const auto* dumpedDevices = dump["devices"].getArray();
    ASSERT_NE (dumpedDevices, nullptr);
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        // The flash content the device should hold once the recipe's image has been written.
        const auto expected = flashWithImage (sim::radioImageRecipes[i]);
        EXPECT_TRUE (devices[i].flash == expected);
        const auto& dumped = (*dumpedDevices)[static_cast<int> (i)];
        // The dumped CRC must equal zlib's crc32 over the whole expected flash, seeded with 0.
        EXPECT_EQ (static_cast<juce::int64> (dumped["flashCrc32"]), static_cast<juce::int64> (::crc32 (0L, expected.data(), static_cast<uInt> (expected.size()))));
        // The device's link date must appear as the first 5 bytes of the recipe's date, in hex
        // with no separators.
        EXPECT_EQ (dumped["linkDate"].toString(), juce::String::toHexString (sim::radioImageRecipes[i].linkDate.data(), 5, 0));
    }
    EXPECT_EQ (dump["version"].toString(), "116");
    EXPECT_TRUE (trace.contains ("FWU: EvtStatus 0 0=Up to date")) << "announced anew after the restart";
}

TEST_F (ManagerFixture, UnpluggingInTheMiddleOfAnUpdateEndsItAndTheModuleComesBackWithItsOldVersion)
{
    // The fault spec makes the module vanish during the update; the manager must treat this as a
    // disconnection and not as a finish.
    plugModule ({}, "vanish:3");
    make();
    ASSERT_TRUE (connects());
    manager->startFirmwareUpdate();

    ASSERT_TRUE (dispatchUntil ([&] { return ! heard.connections.back(); }, 30000));
    EXPECT_FALSE (manager->isUpdating());
    EXPECT_EQ (manager->getInstalledVersion(), 0);
    EXPECT_EQ (heard.finished, 0);

    // The first block, which holds the new version, reached the flash; the module still runs the
    // old firmware, so the update is offered again.
    const auto flash = module->devices()[0].flash;
    // The version is read low byte first from the flash at the simulator's version offset.
    EXPECT_EQ (flash[sim::radioVersionOffset] | flash[sim::radioVersionOffset + 1] << 8, sim::radioImageVersion);
    ASSERT_TRUE (module->plug());
    ASSERT_TRUE (dispatchUntil ([&] { return heard.connections.back(); }, 5000));
    // After the replug, the manager reports the module's default version again, not the image's.
    EXPECT_EQ (manager->getInstalledVersion(), sim::RadioModuleDevice::defaultVersion);
}

TEST_F (ManagerFixture, ASlowModuleGetsEveryReportOfItsBlocks)
{
    // It asks for all the blocks at once and reads nothing for 100 ms after each one: the host's
    // queue fills and its writes wait longer than one attempt allows.
    plugModule ({}, "slow-flash:100");
    make();
    ASSERT_TRUE (connects());
    manager->startFirmwareUpdate();

    // The wait ends on either a finish or a failure, so a failure stops it early; the checks below
    // then tell which one happened.
    ASSERT_TRUE (dispatchUntil ([&] { return heard.finished > 0 || ! heard.failures.empty(); }, 120000));
    EXPECT_EQ (heard.finished, 1);
    const auto devices = module->devices();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE (devices[i].flash == flashWithImage (sim::radioImageRecipes[i])) << i;
    // The module counted no bad frames, even though the host's writes had to wait.
    EXPECT_EQ (module->stateAsJson()["badFrames"], juce::var (0));
}

TEST_F (ManagerFixture, ASlowModuleIsAliveForAsLongAsItTakesItsBlocks)
{
    // It asks for all the blocks of a device at once and then says nothing until it has taken
    // them all, one every 200 ms. The stack's clock moves on 2.5 s with each block taken, as if the
    // module took 2.5 s over each: its silence outlasts the limit twice over, while each block it
    // takes comes well within it (the bus holds a few blocks' reports before a write waits).
    plugModule ({}, "slow-flash:200");
    make();
    ASSERT_TRUE (connects());

    // skipped is added to the real clock that the stack reads. It is atomic because the tick
    // source reads it while the polling lambda below raises it.
    std::atomic<std::uint32_t> skipped { 0 };
    gfSetTickSource ([&skipped] {
        using namespace std::chrono;
        return static_cast<std::uint32_t> (duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count()) + skipped.load();
    });
    // Restores the real clock when the test body is left, including by a failed ASSERT, so later
    // tests do not run on the shifted clock.
    struct RealClockAfterwards
    {
        ~RealClockAfterwards() { gfSetTickSource (nullptr); }
    } realClockAfterwards;

    manager->startFirmwareUpdate();

    // The blocks the module took, and the most of them in a row without a mail from the host
    // other than a block in between: each is a block response the module read.
    std::size_t blocksTaken = 0, longestRun = 0, run = 0;
    // Every poll recounts all mails from the start. run is reset each time, and longestRun keeps
    // the highest value seen across polls. Each newly taken block moves the stack's clock on by
    // 2500 ms and dispatches once, so the stack acts on the jump straight away.
    ASSERT_TRUE (dispatchUntil ([&] {
        const auto mails = module->mails();
        std::size_t blocks = 0;
        run = 0;
        for (const auto& mail : mails)
        {
            const bool block = mail.programId == 1 && mail.bytes.size() >= 2 && mail.bytes[0] == 0x08 && mail.bytes[1] == 0x4F;
            blocks += block ? 1 : 0;
            run = block ? run + 1 : 0;
            longestRun = std::max (longestRun, run);
        }
        if (blocks > blocksTaken)
        {
            blocksTaken = blocks;
            skipped += 2500;
            gfDispatch();
        }
        return heard.finished > 0 || ! heard.failures.empty();
    }, 120000));

    // A run of r blocks spans r × 2500 ms of stack time, so the run must exceed 2 × silenceLimitMs
    // / 2500 blocks for the silence to outlast the limit twice.
    EXPECT_GT (longestRun * 2500, 2 * GfFwu::silenceLimitMs) << longestRun << " blocks in a row";
    EXPECT_TRUE (heard.failures.empty());
    EXPECT_EQ (heard.finished, 1);
    const auto devices = module->devices();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE (devices[i].flash == flashWithImage (sim::radioImageRecipes[i])) << i;
}

// With image A damaged, device B must still be written in full, the single failure must come only
// after B's reports, and the module's restart must not start a second attempt.
TEST_F (ManagerFixture, ADamagedImageIsRefusedOnceAndTheUpdateFailsAfterTheOtherDevice)
{
    plugModule();
    make();
    ASSERT_TRUE (connects());

    // A byte of image A's first range changes: its CRC no longer matches.
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (manager->getFileA().loadFileAsData (bytes));
        // XOR with 0x5A always changes the byte's value.
        static_cast<char*> (bytes.getData())[64 + 8 + 100] ^= 0x5A;
        ASSERT_TRUE (manager->getFileA().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    manager->startFirmwareUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return ! heard.failures.empty(); }, 60000));
    EXPECT_EQ (heard.failures, std::vector<RadioUpdateFailure> { RadioUpdateFailure::unusableFile });
    EXPECT_EQ (heard.finished, 0);
    EXPECT_FALSE (heard.percents.empty());
    // No progress report follows the failure: every percent heard arrived before it.
    EXPECT_EQ (heard.reportsBeforeFailure, heard.percents.size()) << "told once device B was done";
    EXPECT_TRUE (module->devices()[1].flash == flashWithImage (sim::radioImageRecipes[1]));
    EXPECT_TRUE (module->devices()[0].flash != flashWithImage (sim::radioImageRecipes[0]));

    // The module restarts and announces its devices again; the damaged image is not offered any
    // more, so nothing loops and nothing holds the program.
    dispatchFor (1000);
    EXPECT_FALSE (manager->isUpdating());
    int handshakes = 0;
    for (const auto& mail : module->mails())
        handshakes += mail.programId == 1 && mail.bytes.size() >= 4 && mail.bytes[0] == 0x00 && mail.bytes[1] == 0x4F && mail.bytes[2] == 1;
    EXPECT_EQ (handshakes, 2) << "the first update and the announcement after the restart";
    // The restart does not add a second failure.
    EXPECT_EQ (heard.failures.size(), 1u);
}

TEST_F (ManagerFixture, AModuleThatRejectsTheFeaturesIsNotUpdated)
{
    // The fault spec makes the module refuse the features request. The update must stop with the
    // stack's error line, report no progress and leave the flash as it was.
    plugModule ({}, "reject-features");
    make();
    ASSERT_TRUE (connects());
    manager->startFirmwareUpdate();
    dispatchFor (1500);

    EXPECT_TRUE (trace.contains ("FWU: # ERROR: API mismatch."));
    EXPECT_TRUE (heard.percents.empty());
    EXPECT_FALSE (manager->isUpdating());
    EXPECT_TRUE (module->devices()[0].flash != flashWithImage (sim::radioImageRecipes[0]));
}

TEST_F (ManagerFixture, WithoutItsImagesTheUpdateFails)
{
    plugModule();
    make();
    ASSERT_TRUE (connects());
    // Both images are deleted after the connection, so the manager has none to offer when the
    // update starts.
    ASSERT_TRUE (manager->getFileA().deleteFile() && manager->getFileB().deleteFile());

    manager->startFirmwareUpdate();
    ASSERT_TRUE (dispatchUntil ([&] { return ! heard.failures.empty(); }, 5000));
    EXPECT_EQ (heard.failures, std::vector<RadioUpdateFailure> { RadioUpdateFailure::noMatchingFile });
    EXPECT_FALSE (manager->isUpdating());
    EXPECT_TRUE (heard.percents.empty());
}

//==============================================================================
TEST_F (ManagerFixture, UpdatingHoldsWhileAnyDeviceWaitsAndProgressIsTakenWhenPosted)
{
    // Drives the manager's engine callbacks directly, using a stack of its own (a TestDriver and a
    // fresh GfFwu) instead of a simulated module; make() only builds the manager that receives
    // them.
    make();
    CallLog log;
    TestDriver driver { log };
    GfFwu fwu;
    gfStart ({ &driver, &fwu });
    gfDriverState (driver, gfDevicePresent);
    // The hook passes each engine status to the manager, which derives isUpdating from it.
    fwu.setStatusHook ([this] (GfFwu& engine, const GfFwu::Device& device) { manager->engineStatus (engine, device); });

    // Sends a status indication for two devices: a 16-bit 0, the count 2, then one status byte per
    // device.
    const auto status = [] (std::uint8_t first, std::uint8_t second) {
        const auto mail = MailBytes (GfFwu::API_FWU_STATUS_IND).put16 (0).put8 (2).put8 (first).put8 (second).bytes;
        gfReceiveMail (GfFwu::programId, mail.data(), mail.size());
    };
    // RSS_PENDING, RSS_BUSY, RSS_UNKNOWN: the last device told is not the one that waits.
    status (17, 36);
    EXPECT_TRUE (manager->isUpdating());
    status (36, 18);
    EXPECT_TRUE (manager->isUpdating());
    status (36, 36);
    // isUpdating stays true while either device reports something other than 36; with both at 36
    // it drops.
    EXPECT_FALSE (manager->isUpdating());
    // The stack is stopped before the progress call, so what follows depends only on the manager.
    gfStop();

    {
        // The device goes out of scope, and its percent changes right after the call. Hearing 100
        // later shows that the manager took the value when the report was posted, not when it was
        // delivered.
        GfFwu::Device device;
        device.progressState = GfFwu::verifying;
        device.percent = 100;
        manager->engineProgress (fwu, device);
        device.percent = 3;
    }
    dispatchFor (50);
    EXPECT_EQ (heard.percents, std::vector<int> { 100 });
    // A verifying report of 100 also counts as the finish.
    EXPECT_EQ (heard.finished, 1);
}
