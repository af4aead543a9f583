#pragma once

// A soundboard page of the normal window size in the light theme, the simulated console connected
// through the process's DeviceManager, and an empty console model for each test. No main component
// runs: the model changes only as a test says, and nothing polls.

#include "companion_app/AppTestSupport.h"
#include "companion_ui/GuiTestSupport.h"

#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "device/PodcastComms.h"
#include "files/ProgressComponent.h"
#include "sim/ConsoleSimulator.h"
#include "ui/soundboard/SoundboardPadEditor.h"
#include "ui/soundboard/SoundboardPage.h"

#include <gtest/gtest.h>

namespace soundboardtest
{
/** Presses the pad and waits for its editor to open in a call-out box: the editor, or nullptr. */
inline SoundboardPadEditor* openEditor (SoundboardPad& pad)
{
    pad.mouseDown (mouseEventAt (pad, 20, 20));
    SoundboardPadEditor* editor = nullptr;
    apptest::pumpUntil ([&] {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
            for (auto* child : box->getChildren())
                if ((editor = dynamic_cast<SoundboardPadEditor*> (child)) != nullptr)
                    return true;
        return false; });
    return editor;
}

class ConnectedSoundboard : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { DeviceManager::getInstance()->startThread(); }

    void SetUp() override
    {
        ASSERT_TRUE (console.plug());
        ASSERT_TRUE (apptest::pumpUntil ([] { return DeviceManager::getInstance()->isConnected(); }));
        comms->getShowData() = ShowData();
        comms->getShowData().setLastBankIndex (7);
        currentBank = 0;
        page.setSize (320, 640);
        console.clearCommandLog();
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        apptest::pumpFor (50);
        comms->waitUntilIdle();
        ProgressComponent::deleteSharedWindow();
        console.unplug();
        ASSERT_TRUE (apptest::pumpUntil ([] { return ! DeviceManager::getInstance()->isConnected(); }));
        currentBank = 0;
    }

    /** A pad of the model that holds a sound, and the same pad on the console. */
    void givePadASound (int padIndex, juce::uint32 colour, const juce::String& name, int style = 2)
    {
        auto& model = comms->getShowData();
        model.setPadJingleSize (padIndex, 4096);
        model.setPadColour (padIndex, colour);
        model.setPadName (padIndex, name);
        model.setPadPlayStyle (padIndex, style);
        console.setPadSound (padIndex, 2, sim::ConsoleSimulator::Audio (4096, 1));
        auto consolePad = console.pad (padIndex);
        consolePad.name = name.toStdString();
        consolePad.style = (std::uint8_t) style;
        console.setPad (padIndex, consolePad);
        console.clearCommandLog();
    }

    /** Waits for every queued job, then counts the frames of a command. */
    int framesAfterJobs (int command)
    {
        comms->waitUntilIdle();
        return apptest::countFrames (console, command);
    }

    ScopedTheme theme { false };
    sim::ConsoleSimulator console;
    PodcastComms* comms = PodcastComms::getInstance();
    SoundboardPage page;
};
}
