// Deletes the process-wide services (the audio format manager and the others) at the end, as the
// framework does when the application quits.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class PadTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new PadTestEnvironment);
}
