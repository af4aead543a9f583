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
    // A click outside: the framework's rule, which also keeps a click on the anchor itself from
    // opening the box again.
    if (isPressedOutside())
    {
        juce::CallOutBox::inputAttemptWhenModal();
        return;
    }

    // No click outside brought this: the window behind reported a configuration or a change of
    // state, which matters only when it took the anchor elsewhere or out of sight.
    if (! isAnchorInPlace())
        dismiss();
}

bool AnchoredCallOut::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    juce::CallOutBox::inputAttemptWhenModal();
    return true;
}

bool AnchoredCallOut::isPressedOutside() const
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isDragging())
            continue;

        auto* pressed = source.getComponentUnderMouse();

        if (pressed == nullptr || ! (pressed == this || isParentOf (pressed)))
            return true;
    }

    return false;
}

bool AnchoredCallOut::isAnchorInPlace() const
{
    return anchor != nullptr && anchor->isShowing() && anchor->getScreenBounds() == anchorArea;
}
