// Makes the test's main thread the message thread and tears the framework down cleanly at exit.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class MessageThreadEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance(); }

    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new MessageThreadEnvironment());
}
