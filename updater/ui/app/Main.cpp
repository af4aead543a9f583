#include <juce_gui_basics/juce_gui_basics.h>

// A plain window until the application object is built.
class FirmlaneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Firmlane"; }
    const juce::String getApplicationVersion() override { return VANT_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::darkgrey,
                                                         juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        window->setSize (660, 440);
        window->centreWithSize (660, 440);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (FirmlaneApplication)
