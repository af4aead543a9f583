#include <juce_gui_basics/juce_gui_basics.h>

// A plain window until the application object is built.
class HalvexProApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Halvex Pro"; }
    const juce::String getApplicationVersion() override { return VANT_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::darkgrey,
                                                         juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        window->setSize (800, 600);
        window->centreWithSize (800, 600);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (HalvexProApplication)
