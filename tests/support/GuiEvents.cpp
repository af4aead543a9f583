/*
 * Holds one framework GUI state for the whole test run through a gtest global environment, and
 * gives component tests hand-made mouse events and a timed message-loop run.
 */
#include "support/GuiEvents.h"

#include "support/IgnoreXErrors.h"

#include <gtest/gtest.h>

namespace
{
// One framework GUI state for the whole test run, as the program has.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Set before the GUI starts, so an X error during initialisation cannot end the process.
        testsupport::ignoreXErrors();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Registered during static initialisation, so gtest runs SetUp before the first test.
[[maybe_unused]] auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);
}

juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, { x, y }, now, 1, dragged };
}

void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
