/*
 * Tests the firmware updater's bootloader path against a simulated USB product. Each test plugs a
 * product of one kind, sometimes with fault strings, makes an updater for it and drives it in
 * order: connectDevice before the version, page size and info getters, then update, then
 * restartDevice, then a wait for the running firmware before connectDevice (true). The checks read
 * the events the product recorded, its flash compared with the image, and the shared progress
 * value. ProgressAtEvents hooks the product's event callback to sample that value at chosen
 * events, and progressOf recomputes what the host should have stored then.
 */
#include "ProductFixture.h"

#include <mutex>

namespace
{
// Single precision, truncated: what the pages show.
int progressOf (int done, int whole)
{
    // Float maths truncated toward zero, so small steps round down: progressOf (3, 44) is 300 / 44
    // = 6.8, giving 6, and progressOf (4, 44) is 9.09, giving 9.
    return static_cast<int> (static_cast<float> (done) * 100.0f / static_cast<float> (whole));
}

/** Records the host's progress each time the product receives an event starting with prefix. */
struct ProgressAtEvents
{
    ProgressAtEvents (std::atomic<int>& p, const char* prefixToWatch) : progress (p), prefix (prefixToWatch) {}

    // Reads the atomic progress at the moment the event arrives, so each entry is what the host
    // had stored before that command was answered.
    void operator() (const sim::UsbProductDevice::Event& e)
    {
        if (juce::String (e.text).startsWith (prefix))
        {
            // The mutex keeps values() from copying seen while the event callback is appending to
            // it.
            std::lock_guard<std::mutex> guard (lock);
            seen.push_back (progress);
        }
    }

    std::vector<int> values()
    {
        std::lock_guard<std::mutex> guard (lock);
        return seen;
    }

    std::atomic<int>& progress;
    const char* prefix;
    std::mutex lock;
    std::vector<int> seen;
};

std::vector<std::string> eventTexts (const sim::UsbProductDevice& device)
{
    std::vector<std::string> texts;
    for (const auto& e : device.events())
        texts.push_back (e.text);
    return texts;
}

class Bootloader : public ProductFixture
{
};
}

TEST_F (Bootloader, PageProductsAreWrittenPageByPageAndRestartIntoTheNewFirmware)
{
    for (const auto kind : { Kind::kq7, Kind::orvane })
    {
        SCOPED_TRACE (productName (kind));
        // Progress is shared across loop turns, so it goes back to -1 and the first erase of each
        // kind can be told apart from the last value of the one before.
        progress = -1;

        // When the bootloader is asked to erase page k, the host has stored the progress of page k - 1.
        auto atErase = std::make_shared<ProgressAtEvents> (progress, "E ");
        // Held by shared_ptr because the lambda is copied into the product's callback, and the
        // test must read the same recorder afterwards.
        auto& product = plugProduct (kind, {}, true, [atErase] (const auto& e) { (*atErase) (e); });
        auto& u = makeUpdater (kind);

        ASSERT_TRUE (u.connectDevice (false));
        const auto startVersion = kind == Kind::kq7 ? FirmwareVersion { 1, 2, 2 } : FirmwareVersion { 1, 0, 0 };
        EXPECT_TRUE (u.getDeviceVersion() == startVersion);
        EXPECT_TRUE (u.getBootloaderVersion() == (FirmwareVersion { 1, 1, 0 }));
        EXPECT_EQ (u.getPageSize(), 512);
        EXPECT_EQ (u.getInfoWord(), 24);

        ASSERT_TRUE (u.update (progress));
        EXPECT_EQ (progress, 100);
        EXPECT_TRUE (product.flashEqualsImage());

        // The update connects again (version and info), then 44 erase and write pairs, in order.
        std::vector<std::string> expected { "V", "I", "V", "I" };
        // After the two connect pairs comes one erase and one write per page, 44 of each for a
        // 512-byte page.
        for (int page = 0; page < 44; ++page)
        {
            expected.push_back ("E " + std::to_string (page));
            expected.push_back ("P " + std::to_string (page));
        }
        EXPECT_EQ (eventTexts (product), expected);

        const auto progressAtErase = atErase->values();
        ASSERT_EQ (progressAtErase.size(), 44u);
        // Page 0 is erased before any page has been stored, so the fixture's -1 is still there.
        EXPECT_EQ (progressAtErase[0], -1);
        for (int k = 1; k < 44; ++k)
            EXPECT_EQ (progressAtErase[static_cast<size_t> (k)], progressOf (k, 44)) << "page " << k;
        // Worked values for pages 1 to 4: 100 / 44 = 2.27, 4.54, 6.82 and 9.09 truncate to 2, 4, 6
        // and 9.
        EXPECT_EQ (std::vector<int> (progressAtErase.begin() + 1, progressAtErase.begin() + 5),
                   (std::vector<int> { 2, 4, 6, 9 }));

        // Restarting closes the device, so the running firmware must be waited for before it can
        // be opened again.
        ASSERT_TRUE (u.restartDevice());
        EXPECT_FALSE (u.isDeviceOpen());
        ASSERT_TRUE (waitUntil ([&] { return u.isRunningFirmwarePresent(); }, 3000));
        ASSERT_TRUE (u.connectDevice (true));
        EXPECT_TRUE (u.getDeviceVersion() == u.getImageVersion());
    }
}

TEST_F (Bootloader, PageFaultsEndTheUpdateAtTheFirstFailure)
{
    struct Case
    {
        const char* fault;
        bool succeeds;
        int erases, writes;
    };
    // nak-erase:4 refuses the fifth erase after four full pages; refuse-block:10 refuses the
    // eleventh write after its erase; with page-size:1000 the 22528-byte image (44 × 512) needs 23
    // pages, since 22.528 rounds up.
    const Case cases[] = {
        { "nak-erase:4", false, 5, 4 },     // four pages written
        { "refuse-block:10", false, 11, 11 },
        { "vanish:3", false, 4, 3 },
        { "stray-echo", true, 44, 44 },     // other echoes are skipped
        { "page-size:1000", true, 23, 23 }, // the last page goes padded with 0xFF
        { "page-size:0", false, 0, 0 },     // a bootloader that knows no page size gets nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        progress = -1;
        auto& product = plugProduct (Kind::kq7, { c.fault });
        auto& u = makeUpdater (Kind::kq7);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (u.update (progress), c.succeeds);
        // A failing update must end promptly instead of running into long reply timeouts.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
        // The table expects progress to reach 100 even when the update fails.
        EXPECT_EQ (progress, 100);
        EXPECT_EQ (countEvents (product, "E "), c.erases);
        EXPECT_EQ (countEvents (product, "P "), c.writes);
        EXPECT_EQ (product.flashEqualsImage(), c.succeeds);
    }
}

TEST_F (Bootloader, AnInfoReplyNotAcceptedStillGivesPageSizeAndInfoWord)
{
    // The info reply carries a non-accepting status, so the bootloader version reads as missing,
    // yet the page size and info word from that reply are still used.
    auto& product = plugProduct (Kind::kq7, { "info-status:E" });
    auto& u = makeUpdater (Kind::kq7);

    ASSERT_TRUE (u.connectDevice (false));
    EXPECT_TRUE (u.getBootloaderVersion().isMissing());
    EXPECT_TRUE (u.getDeviceVersion() == (FirmwareVersion { 1, 2, 2 }));
    EXPECT_EQ (u.getPageSize(), 512);
    EXPECT_EQ (u.getInfoWord(), 24);

    ASSERT_TRUE (u.update (progress));
    EXPECT_TRUE (product.flashEqualsImage());
}

TEST_F (Bootloader, AnEmptyFlashHasNoVersionButCanBeWritten)
{
    sim::UsbProductDevice::Options options;
    options.blankFlash = true;
    // The device is made directly here instead of through plugProduct, so the blank-flash option
    // can be set before it is plugged.
    device = std::make_unique<sim::UsbProductDevice> (options);
    ASSERT_TRUE (device->plug());
    EXPECT_TRUE (device->inBootloader());

    auto& u = makeUpdater (Kind::kq7);
    ASSERT_TRUE (u.connectDevice (false));
    EXPECT_TRUE (u.getDeviceVersion().isMissing());
    EXPECT_EQ (u.getPageSize(), 512);

    ASSERT_TRUE (u.update (progress));
    ASSERT_TRUE (u.restartDevice());
    ASSERT_TRUE (waitUntil ([&] { return ! device->inBootloader() && device->isPlugged(); }, 3000));
}

TEST_F (Bootloader, AProductCutOffMidUpdateStaysInItsBootloaderWithoutAVersionUntilAWholeImageIsWritten)
{
    auto& product = plugProduct (Kind::kq7, { "vanish:5" });
    auto& u = makeUpdater (Kind::kq7);
    EXPECT_FALSE (u.update (progress));
    // The product vanished during the fifth page, so no bootloader is on the bus until it is
    // plugged in again.
    EXPECT_FALSE (u.isBootloaderPresent());

    // Five pages of the new image lie before the old one's rest: no image, so no version, also
    // for a simulator started again from the state it kept.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("usb-product", "");
    ASSERT_TRUE (folder.createDirectory());
    // The saved state goes through a fresh simulator to check that the invalid flash survives a
    // reload, not just the live object.
    product.saveState (folder);
    {
        sim::UsbProductDevice restarted ({});
        restarted.loadState (folder);
        EXPECT_TRUE (restarted.inBootloader());
        EXPECT_FALSE ((bool) restarted.stateAsJson()["flashValid"]);
    }
    folder.deleteRecursively();

    ASSERT_TRUE (product.plug());
    EXPECT_TRUE (product.inBootloader());
    ASSERT_TRUE (u.connectDevice (false));
    EXPECT_TRUE (u.getDeviceVersion().isMissing());

    // Told to restart, it comes back as its bootloader.
    ASSERT_TRUE (u.restartDevice());
    // The restart produces exactly one appear event, and the product is still in its bootloader
    // because its flash holds no valid image.
    ASSERT_TRUE (waitUntil ([&] { return countEvents (product, "appear") == 1; }, 3000));
    EXPECT_TRUE (product.inBootloader());

    // A whole image and a restart, and it runs the new firmware.
    ASSERT_TRUE (u.update (progress));
    ASSERT_TRUE (u.restartDevice());
    ASSERT_TRUE (waitUntil ([&] { return u.isRunningFirmwarePresent(); }, 3000));
    ASSERT_TRUE (u.connectDevice (true));
    EXPECT_TRUE (u.getDeviceVersion() == u.getImageVersion());
}

TEST_F (Bootloader, HalvexProSendsBlocksForPagesOneToEleven)
{
    // Progress follows the bytes sent, block by block: when block n arrives, the host has stored
    // the progress of the n blocks before it.
    auto atBlock = std::make_shared<ProgressAtEvents> (progress, "P ");
    auto& product = plugProduct (Kind::halvexPro, {}, true, [atBlock] (const auto& e) { (*atBlock) (e); });
    auto& u = makeUpdater (Kind::halvexPro);

    ASSERT_TRUE (u.update (progress));
    EXPECT_EQ (progress, 100);
    EXPECT_TRUE (product.flashEqualsImage());
    // The image is 0x1F8000 bytes, which is 2016 blocks of 1024 bytes.
    EXPECT_EQ (countEvents (product, "P "), 2016);

    const auto progressAtBlock = atBlock->values();
    ASSERT_EQ (progressAtBlock.size(), 2016u);
    EXPECT_EQ (progressAtBlock[0], -1);
    // ASSERT stops at the first wrong block instead of reporting as many as 2016 failures. Block 1
    // expects 1024 × 100 / 2064384 = 0.05, which truncates to 0.
    for (int n = 1; n < 2016; ++n)
        ASSERT_EQ (progressAtBlock[static_cast<size_t> (n)], progressOf (n * 1024, 0x1F8000)) << "block " << n;

    std::vector<std::string> erases;
    for (const auto& text : eventTexts (product))
        if (text.rfind ("E ", 0) == 0)
            erases.push_back (text);
    // Page 0 is never erased on this kind; the blocks fill pages 1 to 11.
    EXPECT_EQ (erases, (std::vector<std::string> { "E 1", "E 2", "E 3", "E 4", "E 5", "E 6", "E 7", "E 8", "E 9", "E 10", "E 11" }));

    ASSERT_TRUE (u.restartDevice());
    ASSERT_TRUE (waitUntil ([&] { return u.isRunningFirmwarePresent(); }, 3000));
    ASSERT_TRUE (u.connectDevice (true));
    EXPECT_TRUE (u.getDeviceVersion() == (FirmwareVersion { 2, 0, 4 }));
}

TEST_F (Bootloader, HalvexProBlockCountsThatCannotBeRight)
{
    struct Case
    {
        const char* fault;
        bool succeeds;
        int erases, writes;
    };
    // From the counts, the first pages hold 32 blocks each: nak-erase:2 leaves only page 1's 32
    // blocks written, and refuse-block:100 stops at the 101st block, on the fourth page.
    const Case cases[] = {
        { "empty-pages:5:1", true, 12, 2016 },     // a page of no blocks takes none; the next goes on
        { "empty-pages:3:300", false, 255, 64 },   // page numbers end at 255 with the image unsent
        { "blocks:11:300", true, 11, 2016 },       // more than remain: stop at the image's end
        { "refuse-block:100", false, 4, 101 },
        { "nak-erase:2", false, 2, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        progress = -1;
        auto& product = plugProduct (Kind::halvexPro, { c.fault });
        auto& u = makeUpdater (Kind::halvexPro);

        EXPECT_EQ (u.update (progress), c.succeeds);
        EXPECT_EQ (progress, 100);
        EXPECT_EQ (countEvents (product, "E "), c.erases);
        EXPECT_EQ (countEvents (product, "P "), c.writes);
        EXPECT_EQ (product.flashEqualsImage(), c.succeeds);
    }
}

TEST_F (Bootloader, RunningFirmwareIsAskedIntoItsBootloader)
{
    struct Case
    {
        Kind kind;
        // The halvexPro request has to take at least 2000 ms, and every kind must finish within a
        // second of its minimum.
        double minimumMs; // the console is given 2000 ms to go
    };
    for (const auto& c : { Case { Kind::kq7, 0 }, Case { Kind::halvexPro, 2000 } })
    {
        SCOPED_TRACE (productName (c.kind));
        auto& product = plugProduct (c.kind, {}, false);
        auto& u = makeUpdater (c.kind);

        EXPECT_FALSE (u.isBootloaderPresent());
        ASSERT_TRUE (u.isRunningFirmwarePresent());
        ASSERT_TRUE (u.connectDevice (true));
        const auto running = c.kind == Kind::kq7 ? FirmwareVersion { 1, 2, 2 } : FirmwareVersion { 2, 0, 3 };
        EXPECT_TRUE (u.getDeviceVersion() == running);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (u.requestBootloader());
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_GE (took, c.minimumMs);
        EXPECT_LT (took, c.minimumMs + 1000);
        EXPECT_FALSE (u.isDeviceOpen());
        EXPECT_EQ (countEvents (product, "restart-request"), 1);
        EXPECT_TRUE (waitUntil ([&] { return u.isBootloaderPresent(); }, 3000));
    }
}

TEST_F (Bootloader, NoImageNoOperation)
{
    plugProduct (Kind::kq7);
    // The image pointer is null, so the updater has no image: every operation fails before it
    // touches the product.
    CFirmwareUpdater u (0x000B, nullptr, 0x5800);

    EXPECT_FALSE (u.isBootloaderPresent());
    EXPECT_FALSE (u.connectDevice (false));
    EXPECT_FALSE (u.update (progress));
    // The fixture starts progress at -1, and a failed update with no image must leave it there.
    EXPECT_EQ (progress, -1) << "progress is untouched";
    EXPECT_TRUE (u.getImageVersion().isMissing());
}
