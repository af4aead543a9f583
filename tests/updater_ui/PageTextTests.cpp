// What the version and result pages say, and where: their texts as drawn, with their boxes, for a
// simulated KQ-7 (image 1.2.3) on a private bus.

#include "WizardFixture.h"

#include "engine/DeviceManager.h"
#include "sim/UsbProductDevice.h"
#include "ui/pages/UpdateCompleteProductPage.h"
#include "ui/pages/UpdatingProductPage.h"
#include "ui/pages/VersionProductPage.h"

#include <optional>

namespace
{
// One text a page drew, with the box it was drawn in, as handed to the observer.
struct DrawnText
{
    juce::String text;
    juce::Rectangle<float> box;
};

/** The texts a page draws in one paint. */
class TextTrace : public Page::TextObserver
{
public:
    // Registration goes through the static Page::setTextObserver, so it covers any page painted
    // while the trace exists; the destructor clears it so no page calls back into a destroyed
    // trace.
    TextTrace() { Page::setTextObserver (this); }
    ~TextTrace() override { Page::setTextObserver (nullptr); }

    // Records are cleared first so each call returns only this paint's texts. The page is sized to
    // 660 x 440 so the drawn boxes can be compared with the constants below. The observer
    // callbacks made during the paint fill drawn, which is returned by value.
    std::vector<DrawnText> of (Page& page)
    {
        drawn.clear();
        page.setSize (660, 440);
        juce::Image image (juce::Image::ARGB, 660, 440, true);
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        return drawn;
    }

    void pageTextDrawn (const Page&, const juce::String& text, juce::Rectangle<float> box) override
    {
        drawn.push_back ({ text, box });
    }

private:
    std::vector<DrawnText> drawn;
};

// Every expected box spans the full 660 width, and each top is a multiple of 44, a tenth of the
// page height. The 29.04-high boxes are 1.32 times the 22-high ones.
const juce::Rectangle<float> titleBox { 0, 44, 660, 22 };
const juce::Rectangle<float> headlineBox { 0, 132, 660, 22 };
const juce::Rectangle<float> bodyBox { 0, 176, 660, 29.04f };
const juce::Rectangle<float> warningBox { 0, 264, 660, 29.04f };
const juce::Rectangle<float> resultBox { 0, 264, 660, 22 };
const juce::Rectangle<float> resultLineBox { 0, 308, 660, 29.04f };

const juce::String notUnplug = "Do not unplug your KQ-7 while the firmware is updating!";
const juce::String currentImage = "The current version of the firmware is 1.2.3";

// Texts are compared in drawing order. A size mismatch stops this helper, not the whole test. Y
// and height allow 0.01 for float rounding, the width must be exactly 660, and x is not checked.
void expectTexts (const std::vector<DrawnText>& drawn, const std::vector<DrawnText>& expected, const char* what)
{
    ASSERT_EQ (drawn.size(), expected.size()) << what;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        EXPECT_EQ (drawn[i].text, expected[i].text) << what;
        EXPECT_NEAR (drawn[i].box.getY(), expected[i].box.getY(), 0.01) << what << ": " << drawn[i].text;
        EXPECT_NEAR (drawn[i].box.getHeight(), expected[i].box.getHeight(), 0.01) << what << ": " << drawn[i].text;
        EXPECT_EQ (drawn[i].box.getWidth(), 660.0f) << what;
    }
}

// The fixture listens for connection changes to learn when a chosen product has been read.
class PageTextTest : public WizardFixture,
                     private DeviceManagerListener
{
protected:
    PageTextTest() { devices->addListener (this); }

    // The listener is removed and the HID thread stopped before the simulated product is released,
    // so the watch is no longer running when the product is destroyed.
    ~PageTextTest() override
    {
        devices->removeListener (this);
        devices->stopHidThread();
        product = nullptr;
    }

    // Only the latest connected flag is kept; plugAndChoose waits for it to turn true.
    void deviceConnectionChanged (juce::String, bool connected) override { reportedPresent = connected; }

    /** The KQ-7 plugged with that firmware (none: blank flash, in its bootloader) and chosen, as the
        connect page leaves it for the version page. */
    void plugAndChoose (std::optional<std::array<std::uint8_t, 3>> firmware, bool inBootloader, bool forced)
    {
        sim::UsbProductDevice::Options options;
        options.firmwareVersion = firmware;
        // A product with no firmware version is simulated with blank flash.
        options.blankFlash = ! firmware.has_value();
        options.startInBootloader = inBootloader;
        product = std::make_unique<sim::UsbProductDevice> (options);
        ASSERT_TRUE (product->plug());

        pages().setProductName ("KQ-7");
        // The forced flag reaches the version page through the page manager's forceUpdate.
        pages().forceUpdate = forced;
        // The watch reports once the product's versions are read.
        reportedPresent = false;
        ASSERT_TRUE (devices->selectProduct ("KQ-7"));
        ASSERT_TRUE (dispatchUntil ([&] { return reportedPresent; }, 3000));
    }

    bool reportedPresent = false;

    DeviceManager* devices = DeviceManager::getInstance();
    std::unique_ptr<sim::UsbProductDevice> product;
    TextTrace trace;
};
}

// Each case plugs a fresh simulated product, builds a version page and compares what it draws. The
// next button is disabled only for the "newer" case, where nothing will be installed.
TEST_F (PageTextTest, TheVersionPageSaysWhatWillHappen)
{
    const juce::String title = " KQ-7 Firmware Easy Update";
    const juce::String upToDate = "Your KQ-7 firmware is up to date";

    // This expected list has no "running firmware version" line, because there is either no
    // version to read or the product is in its bootloader.
    const std::vector<DrawnText> mustInstall { { title, titleBox }, { "Your firmware must be installed", headlineBox },
                                               { currentImage, bodyBox }, { notUnplug, warningBox } };
    using Version = std::array<std::uint8_t, 3>;

    const struct
    {
        const char* what;
        std::optional<Version> firmware;
        bool inBootloader;
        bool forced;
        std::vector<DrawnText> texts;
        bool nextEnabled;
    } cases[] = {
        { "older", Version { 1, 2, 2 }, false, false,
          { { title, titleBox }, { "Your firmware needs updating", headlineBox },
            { "Your KQ-7 is running firmware version 1.2.2\r\n" + currentImage, bodyBox }, { notUnplug, warningBox } },
          true },
        { "equal, forced", Version { 1, 2, 3 }, false, true,
          { { title, titleBox }, { "Are you sure you want to install this version of firmware?", headlineBox },
            { "Your KQ-7 is running firmware version 1.2.3\r\n" + currentImage, bodyBox }, { notUnplug, warningBox } },
          true },
        { "newer", Version { 1, 10, 0 }, false, false, { { title, titleBox }, { upToDate, bodyBox } }, false },
        // No firmware to read a version from, or a product that runs none: never up to date.
        { "unknown", std::nullopt, true, false, mustInstall, true },
        { "unknown, forced", std::nullopt, true, true, mustInstall, true },
        { "in its bootloader, equal", Version { 1, 2, 3 }, true, false, mustInstall, true },
        { "in its bootloader, newer", Version { 1, 10, 0 }, true, false, mustInstall, true },
        { "in its bootloader, older, forced", Version { 1, 2, 2 }, true, true, mustInstall, true },
    };

    // Each case builds its own VersionProductPage after plugging, so the page sees that case's
    // product.
    for (const auto& c : cases)
    {
        plugAndChoose (c.firmware, c.inBootloader, c.forced);
        VersionProductPage page ("KQ-7");
        expectTexts (trace.of (page), c.texts, c.what);
        EXPECT_EQ (page.nextButton.isEnabled(), c.nextEnabled) << c.what;

        // The thread is stopped before the product is dropped, so the next case plugs into an
        // empty bus.
        devices->stopHidThread();
        product = nullptr;
    }
}

// The same page is repainted after the outcome changes, which shows that the text follows
// updateFinished at paint time.
TEST_F (PageTextTest, TheResultPageSaysWhetherTheUpdateWorked)
{
    const juce::String title = " KQ-7 Firmware Easy Update";
    pages().setProductName ("KQ-7");
    ASSERT_TRUE (devices->selectProduct ("KQ-7"));
    // The watch is stopped so only the updateFinished calls below change what the page shows.
    devices->stopHidThread();

    devices->updateFinished (true);
    UpdateCompleteProductPage page ("KQ-7");
    expectTexts (trace.of (page),
                 { { title, titleBox }, { "Firmware update is now complete", resultBox },
                   { "Your KQ-7 is running the firmware version 1.2.3", resultLineBox } },
                 "complete");

    // On failure the version line is gone, leaving only the title and the result.
    devices->updateFinished (false);
    expectTexts (trace.of (page), { { title, titleBox }, { "Firmware update failed", resultBox } }, "failed");
    // Queued messages get a chance to run before the fixture is torn down.
    dispatchMessages (20);
}

// An update waiting for a product that may not be opened says why, and what mends it, where the
// warning not to unplug stands (nothing is being written); once the flash is written the warning
// is back.
TEST_F (PageTextTest, TheUpdatingPageSaysWhyItsProductCannotBeOpenedUntilTheFlashIsWritten)
{
    const juce::String reason = "Permission denied opening /dev/hidraw3 (vid_2a4d&pid_000a). Install the udev rule "
                                "resources/linux/70-vant-hid.rules into /etc/udev/rules.d/, run 'udevadm control --reload' "
                                "and plug the device in again.";
    // Each call repaints the page and returns the box of the first text equal to text, or nullopt.
    // It serves both as a box and, through the optional's bool, as a presence test.
    const auto drawnBox = [this] (Page& page, const juce::String& text) -> std::optional<juce::Rectangle<float>>
    {
        for (const auto& d : trace.of (page))
            if (d.text == text)
                return d.box;
        return std::nullopt;
    };

    pages().setProductName ("KQ-7");
    ASSERT_TRUE (devices->selectProduct ("KQ-7"));
    // The dynamic_cast throws if page 10 is not an UpdatingProductPage.
    pages().showPage (10);
    auto& page = dynamic_cast<UpdatingProductPage&> (*current());
    // No product is plugged yet, so the update enters the updating state and waits there.
    ASSERT_TRUE (dispatchUntil ([&] { return devices->getState() == DeviceManager::updating; }, 5000));
    EXPECT_TRUE (drawnBox (page, notUnplug));

    // As the update thread tells it while it waits for the product.
    devices->openRefused (reason.toStdString());
    ASSERT_TRUE (dispatchUntil ([&] { return drawnBox (page, reason).has_value(); }, 5000));
    // The reason box is inset 33 pixels on each side (660 - 2 * 33 = 594) and starts at y 308, 40
    // pixels high once rounded.
    EXPECT_EQ (drawnBox (page, reason)->toNearestInt(), juce::Rectangle<int> (33, 308, 594, 40));
    EXPECT_FALSE (drawnBox (page, notUnplug));
    EXPECT_FALSE (devices->isDone()) << "the update goes on waiting";

    // The product starts in its bootloader with older firmware, so the waiting update can open it
    // and write the flash. Progress reaching 100 marks the end of writing.
    sim::UsbProductDevice::Options options;
    options.firmwareVersion = std::array<std::uint8_t, 3> { 1, 2, 2 };
    options.startInBootloader = true;
    product = std::make_unique<sim::UsbProductDevice> (options);
    ASSERT_TRUE (product->plug());
    ASSERT_TRUE (dispatchUntil ([&] { return page.getProgressWidget().getValue() == 100; }, 20000));
    EXPECT_FALSE (drawnBox (page, reason));
    // Once the flash is written, the refusal text is gone and the warning is back in its place.
    EXPECT_TRUE (drawnBox (page, notUnplug));
}
