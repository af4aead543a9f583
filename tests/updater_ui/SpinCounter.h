#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Counts the spins of a page's arrow as they show: the animator turns and scales the button while
    it spins and gives it back its plain transform at the end, so each time the button leaves its
    plain transform one spin has begun. */
class SpinCounter : private juce::ComponentListener
{
public:
    explicit SpinCounter (juce::Component& componentToWatch) : component (componentToWatch)
    {
        component.addComponentListener (this);
    }

    ~SpinCounter() override { component.removeComponentListener (this); }

    int spins = 0;

private:
    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        const bool turned = c.isTransformed();
        if (turned && ! wasTurned)
            ++spins;
        wasTurned = turned;
    }

    juce::Component& component;
    bool wasTurned = false;
};
