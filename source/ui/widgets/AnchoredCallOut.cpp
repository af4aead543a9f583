#include "ui/widgets/AnchoredCallOut.h"

namespace
{
constexpr int foregroundCheckMs = 200;

/** Owns a launched box and its content until the box's modal state ends; the modal component
    manager then deletes it. */
class LaunchedCallOut : public juce::ModalComponentManager::Callback,
                        private juce::Timer
{
public:
    LaunchedCallOut (std::unique_ptr<juce::Component> contentToOwn, juce::Component& anchor)
        : content (std::move (contentToOwn)),
          box (*content, anchor)
    {
        box.setVisible (true);
        box.enterModalState (true, this);
        startTimer (foregroundCheckMs);
    }

    void modalStateFinished (int) override {}

    // A click in another program's window takes the foreground from this one: that click is
    // outside the box too.
    void timerCallback() override
    {
        if (! juce::Process::isForegroundProcess())
            box.dismiss();
    }

    std::unique_ptr<juce::Component> content;
    AnchoredCallOut box;
};
}

AnchoredCallOut& AnchoredCallOut::launchAsynchronously (std::unique_ptr<juce::Component> content, juce::Component& anchor)
{
    jassert (content != nullptr);
    return (new LaunchedCallOut (std::move (content), anchor))->box;
}

AnchoredCallOut::AnchoredCallOut (juce::Component& content, juce::Component& anchorToPointAt)
    : juce::CallOutBox (content, anchorToPointAt.getScreenBounds(), nullptr),
      anchor (&anchorToPointAt),
      anchorArea (anchorToPointAt.getScreenBounds())
{
}

void AnchoredCallOut::inputAttemptWhenModal()
{
    // The framework's box lets what comes in its first moments pass (a touch screen's late
    // events); a window that moved in that time has still taken the anchor elsewhere.
    if (! isAnchorInPlace())
    {
        dismiss();
        return;
    }

    juce::CallOutBox::inputAttemptWhenModal();
}

bool AnchoredCallOut::isAnchorInPlace() const
{
    return anchor != nullptr && anchor->isShowing() && anchor->getScreenBounds() == anchorArea;
}
