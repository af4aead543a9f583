#include "ui/main/ConsoleAccessNotice.h"

#include "files/Constants.h"

ConsoleAccessNotice::ConsoleAccessNotice (DeviceManager& managerToWatch) : manager (managerToWatch)
{
    manager.addListener (this);
}

ConsoleAccessNotice::~ConsoleAccessNotice()
{
    manager.removeListener (this);
}

void ConsoleAccessNotice::deviceOpenRefused (juce::String reason)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (productName)
                                      .withMessage (reason)
                                      .withButton ("OK"),
                                  nullptr);

    // The framework builds the box at once on the message thread and puts it on top of the modal
    // components.
    box = juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

void ConsoleAccessNotice::deviceConnectionChanged (juce::String, bool connected)
{
    // The access was granted: the box's news is old.
    if (connected && box != nullptr)
        box->exitModalState (0);
}
