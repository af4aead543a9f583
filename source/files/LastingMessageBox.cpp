#include "files/LastingMessageBox.h"

#include "files/Constants.h"
#include "files/ProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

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
    bool closedForGood = false;
};

std::vector<std::shared_ptr<OpenMessage>>& openMessages()
{
    static std::vector<std::shared_ptr<OpenMessage>> messages;
    return messages;
}

void forget (const std::shared_ptr<OpenMessage>& state)
{
    state->closedForGood = true;
    auto& messages = openMessages();
    messages.erase (std::remove (messages.begin(), messages.end(), state), messages.end());
}

/** The window manager's close of the box is the user's, as its "OK" is. */
class MessageBox : public juce::AlertWindow
{
public:
    explicit MessageBox (const juce::String& message)
        : juce::AlertWindow (productName, message, juce::MessageBoxIconType::NoIcon)
    {
        addButton ("OK", closedByUser, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }

    void userTriedToCloseWindow() override { exitModalState (closedByUser); }
};

void open (const std::shared_ptr<OpenMessage>& state)
{
    if (state->closedForGood)
        return;

    // A transfer's window is modal under the box; the box would keep the user from its Cancel.
    if (ProgressComponent::isSharedWindowShown())
    {
        juce::Timer::callAfterDelay (100, [state] { open (state); });
        return;
    }

    auto box = std::make_unique<MessageBox> (state->message);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([state] (int result)
    {
        if (result == closedByUser || juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            forget (state);
        else
            open (state);
    }), true);

    box.release();   // deleted when dismissed
}
}

void LastingMessageBox::show (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& messages = openMessages();
    if (std::any_of (messages.begin(), messages.end(), [&] (const auto& m) { return m->message == message; }))
        return;

    messages.push_back (std::make_shared<OpenMessage> (message));
    open (messages.back());
}

void LastingMessageBox::closeAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& state : openMessages())
        state->closedForGood = true;

    openMessages().clear();

    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<MessageBox*> (modal->getModalComponent (i)))
            box->exitModalState (0);
}
