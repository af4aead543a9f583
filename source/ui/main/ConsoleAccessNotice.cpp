#include "ui/main/ConsoleAccessNotice.h"

#include "files/Constants.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
}
