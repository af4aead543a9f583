// The framework's GUI side for a test program that opens progress windows, and a private settings
// folder so the tests never touch the user's own.

#include "files/ProgressComponent.h"
#include "support/IgnoreXErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vant-config-XXXXXX").getFullPathName().toStdString();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        configHome = juce::File (pattern);
        ::setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        testsupport::ignoreXErrors();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        // As the main component does when it goes.
        ProgressComponent::deleteSharedWindow();
        gui.reset();
        configHome.deleteRecursively();
    }

private:
    juce::File configHome;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);
}
