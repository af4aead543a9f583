// The connect page (page 3) against a simulated KQ-7 (image 1.2.3) on a private bus: its arrow
// spins once per connection, and its next button leads to the up-to-date page only for a product
// that runs the image's version.

#include "SpinCounter.h"
#include "WizardFixture.h"

#include "engine/DeviceManager.h"
#include "sim/UsbProductDevice.h"
#include "ui/pages/ConnectProductPage.h"

#include "support/SavedPicture.h"

#include <optional>

namespace
{
using Version = std::array<std::uint8_t, 3>;

class ConnectPage : public WizardFixture,
                    private DeviceManagerListener
{
protected:
    ConnectPage()
    {
        pages().setProductName ("KQ-7");
        // Registered before the pages, so told after them.
        DeviceManager::getInstance()->addListener (this);
    }

    ~ConnectPage() override
    {
        DeviceManager::getInstance()->removeListener (this);
        DeviceManager::getInstance()->stopHidThread();
        content = nullptr;
        product = nullptr;
    }

    /** The KQ-7 with that firmware (none: blank flash), running it or in its bootloader. */
    void makeProduct (std::optional<Version> firmware, bool inBootloader)
    {
        sim::UsbProductDevice::Options options;
        options.firmwareVersion = firmware;
        options.blankFlash = ! firmware.has_value();
        options.startInBootloader = inBootloader;
        product = std::make_unique<sim::UsbProductDevice> (options);
    }

    static ConnectProductPage& showConnectPage()
    {
        pages().showPage (3);
        return dynamic_cast<ConnectProductPage&> (*current());
    }

    /** Waits until the arrow tells whether the product is there and any spin it began is over. */
    static bool settles (ConnectProductPage& page, bool present)
    {
        return dispatchUntil ([&] { return page.nextButton.isEnabled() == present && ! page.getAnimator().isAnimating(); },
                              5000);
    }

    void deviceConnectionChanged (juce::String, bool) override { ++reports; }

    int reports = 0;
    std::unique_ptr<sim::UsbProductDevice> product;
};
}

TEST_F (ConnectPage, TheArrowSpinsOncePerConnectionNotOnEveryReport)
{
    makeProduct (Version { 1, 2, 2 }, false);
    {
        // Plugged after the page opened: the first report (absent) leaves the arrow still, and each
        // arrival spins it once; going away does not.
        auto& page = showConnectPage();
        SpinCounter counter (page.nextButton);
        ASSERT_TRUE (dispatchUntil ([&] { return reports == 1; }, 5000));
        ASSERT_TRUE (settles (page, false));
        EXPECT_EQ (counter.spins, 0) << "the first report";

        for (int connection = 1; connection <= 2; ++connection)
        {
            ASSERT_TRUE (product->plug());
            ASSERT_TRUE (settles (page, true));
            EXPECT_EQ (counter.spins, connection) << "arrival " << connection;

            product->unplug();
            ASSERT_TRUE (settles (page, false));
            EXPECT_EQ (counter.spins, connection) << "going away " << connection;
        }
        EXPECT_FALSE (page.nextButton.isTransformed()) << "a spin ends at the plain size";
    }

    // Already there when the page opens: the first report enables the arrow without a spin.
    pages().showPage (1);
    ASSERT_TRUE (product->plug());
    auto& page = showConnectPage();
    SpinCounter counter (page.nextButton);
    ASSERT_TRUE (settles (page, true));
    EXPECT_EQ (counter.spins, 0) << "the first report, present";
}

TEST_F (ConnectPage, OnlyAProductRunningTheImagesVersionIsUpToDate)
{
    const struct
    {
        const char* what;
        std::optional<Version> firmware;
        bool inBootloader;
        bool forced;
        int nextPage;
    } cases[] = {
        { "running the image's version", Version { 1, 2, 3 }, false, false, 12 },
        { "running it, forced", Version { 1, 2, 3 }, false, true, 9 },
        { "running an older one", Version { 1, 2, 2 }, false, false, 9 },
        // The bootloader tells the version of what is in flash; the product runs nothing.
        { "in its bootloader with the image's version", Version { 1, 2, 3 }, true, false, 9 },
        { "blank", std::nullopt, true, false, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeProduct (c.firmware, c.inBootloader);
        ASSERT_TRUE (product->plug());
        pages().forceUpdate = c.forced;

        auto& page = showConnectPage();
        ASSERT_TRUE (dispatchUntil ([&] { return page.nextButton.isEnabled(); }, 5000));
        page.nextButton.triggerClick();
        ASSERT_TRUE (dispatchUntil ([] { return currentNumber() != 3; }, 5000));
        EXPECT_EQ (currentNumber(), c.nextPage);

        pages().showPage (1);
        DeviceManager::getInstance()->stopHidThread();
        product = nullptr;
    }
}

// A product plugged in that may not be opened: the page says why, and what mends it, between its
// invitation and its arrow, until the product opens.
TEST_F (ConnectPage, APlugInProductThatMayNotBeOpenedIsSaidSoUntilItOpens)
{
    struct Texts : Page::TextObserver
    {
        Texts() { Page::setTextObserver (this); }
        ~Texts() override { Page::setTextObserver (nullptr); }

        void pageTextDrawn (const Page&, const juce::String& text, juce::Rectangle<float> box) override
        {
            drawn.push_back ({ text, box });
        }

        /** Where the page drew the text in one paint; empty when it did not. */
        juce::Rectangle<float> boxOf (Page& page, const juce::String& text)
        {
            drawn.clear();
            juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);

            for (const auto& [t, box] : drawn)
                if (t == text)
                    return box;
            return {};
        }

        std::vector<std::pair<juce::String, juce::Rectangle<float>>> drawn;
    } texts;

    const juce::String reason = "Permission denied opening /dev/hidraw3 (vid_2a4d&pid_000a). Install the udev rule "
                                "resources/linux/70-vant-hid.rules into /etc/udev/rules.d/, run 'udevadm control --reload' "
                                "and plug the device in again.";
    auto& page = showConnectPage();
    ASSERT_TRUE (dispatchUntil ([&] { return reports == 1; }, 5000));
    EXPECT_TRUE (texts.boxOf (page, reason).isEmpty());

    page.deviceOpenRefused (reason);
    const auto box = texts.boxOf (page, reason);
    EXPECT_EQ (box.toNearestInt(), juce::Rectangle<int> (33, 330, 594, 40));
    EXPECT_TRUE (testsupport::savePicture (page.createComponentSnapshot (page.getLocalBounds()),
                                           juce::File (VANT_SCREENSHOT_DIR).getChildFile ("connect-refused.png")));
    EXPECT_FALSE (page.nextButton.isEnabled());

    page.deviceConnectionChanged ({}, false);
    EXPECT_EQ (texts.boxOf (page, reason), box) << "still refused";

    page.deviceConnectionChanged ({}, true);
    EXPECT_TRUE (texts.boxOf (page, reason).isEmpty());
}
