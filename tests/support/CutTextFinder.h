#pragma once

// Finds the texts that the controls under a component do not show whole, by painting each visible
// component with the installed look and feel into a context that records every glyph drawn: its
// character, its font and where its ink lies.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
class CutTextFinder
{
public:
    /** The text a component of the program's own draws, for components the finder does not know;
        nothing for a component whose text is not compared (its ink is still checked). */
    std::function<std::optional<juce::String> (juce::Component&)> textOf;

    /** Whether a text drawn narrower than its font counts as not whole. A look that fits texts into
        their boxes by squeezing them a little on purpose turns it off. */
    bool squeezedCounts = true;

    /** One line for each text under top that is shortened (an ellipsis or missing characters),
        squeezed narrower than its font (see squeezedCounts), or whose ink reaches outside its component, the clip it
        is drawn in or the ancestors it is seen through (a scrolled list's rows excepted).
        Components that are not showing are skipped; so is a pop-up menu (it sizes itself). */
    std::vector<std::string> find (juce::Component& top) const;

private:
    void check (juce::Component&, juce::Component& top, std::vector<std::string>& faults) const;
};
}
