#pragma once

// The wizard as the main window holds it: the content component (660 x 440) with the page manager
// showing the home page.

#include "support/GuiEvents.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include "ui/MainContentComponent.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageManager.h"

#include <gtest/gtest.h>

class WizardFixture : public ::testing::Test
{
protected:
    WizardFixture()
    {
        pages().setProductName ({});
        pages().forceUpdate = false;
        content = std::make_unique<MainContentComponent>();
    }

    static PageManager& pages() { return *PageManager::getInstance(); }

    static Page* current() { return pages().getCurrentPage(); }

    static int currentNumber() { return current() != nullptr ? current()->getPageNumber() : -1; }

    /** Runs the message loop until the condition holds; false when the time ran out. */
    static bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return testsupport::waitUntil ([&] { dispatchMessages (10); return condition(); }, timeoutMs, 0);
    }

    testsupport::PrivateBus bus; // pages that watch a product look only here
    std::unique_ptr<MainContentComponent> content;
};
