#include "WizardFixture.h"

#include "engine/DeviceManager.h"

TEST (VersionText, IsUpperCaseHexadecimalWithoutLeadingZeros)
{
    const struct
    {
        FirmwareVersion version;
        const char* text;
    } cases[] = {
        { { 1, 10, 2 }, "1.A.2" },
        { { 1, 0, 15 }, "1.0.F" },
        { { 2, 0, 4 }, "2.0.4" },
        { FirmwareVersion::missing(), "FF.FF.FF" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (versionToString (c.version), c.text);
}

TEST (VersionText, AMissingVersionComparesAsTheLargest)
{
    EXPECT_GT (packedVersion (FirmwareVersion::missing()), packedVersion ({ 255, 15, 14 }));
    EXPECT_LT (packedVersion ({ 1, 2, 2 }), packedVersion ({ 1, 2, 3 }));
    EXPECT_LT (packedVersion ({ 1, 15, 15 }), packedVersion ({ 2, 0, 0 }));
}

TEST (VersionText, AProductInItsBootloaderOrWithoutAVersionMustBeGivenTheImage)
{
    EXPECT_TRUE (firmwareMustBeInstalled (FirmwareVersion::missing(), false));
    EXPECT_TRUE (firmwareMustBeInstalled ({ 1, 2, 3 }, true));
    EXPECT_FALSE (firmwareMustBeInstalled ({ 1, 2, 3 }, false));
}

using PageManagerTest = WizardFixture;

TEST_F (PageManagerTest, TheHomePageIsPlacedAtOnceAndNumbersWithoutAPageShowIt)
{
    ASSERT_EQ (currentNumber(), 0);
    EXPECT_EQ (current()->getBounds(), content->getLocalBounds());
    EXPECT_FALSE (pages().animator.isAnimating()) << "the first page does not slide";

    for (const int number : { 13, -1, 0 })
    {
        pages().showPage (1);
        ASSERT_TRUE (dispatchUntil ([] { return pages().getNumReplacedPages() == 0; }, 2000));
        pages().showPage (number);
        EXPECT_EQ (currentNumber(), 0) << number;
        ASSERT_TRUE (dispatchUntil ([] { return pages().getNumReplacedPages() == 0; }, 2000));
    }
}

TEST_F (PageManagerTest, HigherNumbersComeFromTheRightLowerFromTheLeftAndSlide350Ms)
{
    const int W = content->getWidth();
    const struct
    {
        int to;
        int enteringX; // where the new page starts
    } steps[] = { { 1, W }, { 0, -W } };

    for (const auto& step : steps)
    {
        juce::Component::SafePointer<Page> old (current());
        pages().showPage (step.to);
        ASSERT_EQ (currentNumber(), step.to);

        // The pages move through the animator's stand-ins; the pages themselves stay where the
        // slide starts until it ends.
        EXPECT_EQ (current()->getX(), step.enteringX);
        EXPECT_TRUE (pages().animator.isAnimating (current()));
        EXPECT_EQ (pages().animator.getComponentDestination (old.getComponent()).getX(), -step.enteringX);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (dispatchUntil ([] { return ! pages().animator.isAnimating(); }, 2000));
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        // Ends on the first frame past 350 ms; a message thread starved by a busy machine can be
        // late by a few frames, never by a whole slide.
        EXPECT_GT (took, 300.0);
        EXPECT_LT (took, 700.0);

        // The page slid out goes once the slide is over.
        ASSERT_TRUE (dispatchUntil ([&] { return old == nullptr; }, 1000));
        EXPECT_EQ (pages().getNumReplacedPages(), 0);
        EXPECT_EQ (current()->getBounds(), content->getLocalBounds());
        EXPECT_EQ (content->getNumChildComponents(), 1);
    }
}

TEST_F (PageManagerTest, TwoQuickChangesLeaveTwoPagesThatGoTogether)
{
    juce::Component::SafePointer<Page> home (current());
    pages().showPage (1);
    juce::Component::SafePointer<Page> chooser (current());
    pages().showPage (0);

    EXPECT_EQ (pages().getNumReplacedPages(), 2);
    EXPECT_NE (home, nullptr);
    EXPECT_NE (chooser, nullptr);

    ASSERT_TRUE (dispatchUntil ([&] { return home == nullptr && chooser == nullptr; }, 2000));
    EXPECT_EQ (pages().getNumReplacedPages(), 0);
}

TEST_F (PageManagerTest, ThePageShownIsNotMadeAgain)
{
    // Making a connect page chooses the product on the device side: a second request for it must
    // not make one.
    pages().setProductName ("KQ-7");
    pages().showPage (3);
    ASSERT_EQ (currentNumber(), 3);
    auto* shown = current();

    auto* devices = DeviceManager::getInstance();
    devices->stopHidThread();
    ASSERT_FALSE (devices->hasHidThread());

    pages().showPage (3);
    EXPECT_EQ (current(), shown);
    EXPECT_FALSE (devices->hasHidThread());
    EXPECT_EQ (pages().getNumReplacedPages(), 1) << "only the home page slides out";
}

TEST_F (PageManagerTest, TheContentDeletesItsPagesAndThePageManagerForgetsThem)
{
    pages().showPage (1);
    juce::Component::SafePointer<Page> sliding (current());
    content = nullptr; // mid-slide

    EXPECT_EQ (sliding, nullptr);
    EXPECT_EQ (current(), nullptr);
    EXPECT_EQ (pages().getNumReplacedPages(), 0);
    EXPECT_FALSE (pages().animator.isAnimating());

    // A new content starts over with the home page, the old pages long gone.
    content = std::make_unique<MainContentComponent>();
    dispatchMessages (500);
    EXPECT_EQ (currentNumber(), 0);
}

TEST_F (PageManagerTest, ButtonsAreLaidOutOnlyWhereAPageUsesThem)
{
    // 660 x 440: the arrow at the bottom centre, home at the top left; the result pages have only
    // home, at the bottom centre.
    pages().setProductName ("KQ-7");
    const struct
    {
        int page;
        bool arrow, homeTop, homeBottom;
    } cases[] = {
        { 0, true, false, false },
        { 1, false, false, false },
        { 2, true, true, false },
        { 11, false, false, true },
        { 12, false, false, true },
    };

    for (const auto& c : cases)
    {
        pages().showPage (c.page);
        ASSERT_EQ (currentNumber(), c.page);
        auto* page = current();

        EXPECT_EQ (page->nextButton.isVisible(), c.arrow) << c.page;
        if (c.arrow)
        {
            EXPECT_EQ (page->nextButton.getBounds(), juce::Rectangle<int> (297, 378, 66, 44)) << c.page;
        }

        EXPECT_EQ (page->backButton.isVisible(), c.homeTop || c.homeBottom) << c.page;
        if (c.homeTop)
        {
            EXPECT_EQ (page->backButton.getBounds(), juce::Rectangle<int> (10, 11, 66, 44)) << c.page;
        }
        if (c.homeBottom)
        {
            EXPECT_EQ (page->backButton.getBounds(), juce::Rectangle<int> (297, 374, 66, 44)) << c.page;
        }
    }
}
