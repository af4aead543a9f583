#include "files/LastingMessageBox.h"

#include "device/ConsoleSession.h"
#include "files/Constants.h"
#include "files/ProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace
{
// The box's "OK" (and Return and Escape, its shortcuts) ends it with this; being closed from
// outside ends it with 0.
constexpr int closedByUser = 1;

/** One message, on screen or about to be, for as long as the user has not closed it. */
struct OpenMessage
{
    explicit OpenMessage (juce::String text) : message (std::move (text)) {}

    const juce::String message;
    std::optional<ConsoleSession> connectionWhenOpened;
};

void open (const std::shared_ptr<OpenMessage>& state)
{
    // A transfer's window is modal under the box; the box would keep the user from its Cancel.
    if (ProgressComponent::isSharedWindowShown())
    {
        juce::Timer::callAfterDelay (100, [state] { open (state); });
        return;
    }

    state->connectionWhenOpened.emplace();

    auto box = std::make_unique<juce::AlertWindow> (productName, state->message, juce::MessageBoxIconType::NoIcon);
    box->addButton ("OK", closedByUser, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    box->enterModalState (true, juce::ModalCallbackFunction::create ([state] (int result)
    {
        // Closed with the other dialogs as the console went, or went and came back.
        if (result != closedByUser && ! juce::MessageManager::getInstance()->hasStopMessageBeenSent()
            && ! state->connectionWhenOpened->isCurrent())
            open (state);
    }), true);

    box.release();   // deleted when dismissed
}
}

void LastingMessageBox::show (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    open (std::make_shared<OpenMessage> (message));
}
