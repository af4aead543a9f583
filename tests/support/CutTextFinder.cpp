#include "support/CutTextFinder.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>

namespace testsupport
{
namespace
{
struct DrawnGlyph
{
    int glyph;
    juce::Font font;
    juce::Rectangle<float> ink, clip;
};

// The software renderer, keeping each glyph with ink (a space has none) that is drawn in a colour
// one can see, as it goes by.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        juce::Path outline;

        if (auto typeface = font.getTypefacePtr())
            typeface->getOutlineForGlyph (glyph, outline);

        if (! outline.isEmpty() && ! stack->fillType.isInvisible())
        {
            const auto toUser = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                    .followedBy (transform);
            glyphs.push_back ({ glyph, font, outline.getBoundsTransformed (toUser), getClipBounds().toFloat() });
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }

    std::vector<DrawnGlyph> glyphs;
};

juce::String className (const juce::Component& c)
{
    int status = 0;
    char* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    const juce::String readable (status == 0 && name != nullptr ? name : typeid (c).name());
    std::free (name);
    return readable;
}

// Where a component sits: its class with its id or name, for each of its parents.
juce::String describe (juce::Component& c)
{
    juce::String path;

    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        const auto id = p->getComponentID().isNotEmpty() ? p->getComponentID() : p->getName();
        path = className (*p) + (id.isNotEmpty() ? "(" + id + ")" : juce::String()) + (path.isEmpty() ? "" : " > " + path);
    }

    return path;
}

juce::TextEditor* enclosingEditor (juce::Component& c)
{
    return c.findParentComponentOfClass<juce::TextEditor>();
}

// The part of c that can be seen through its ancestors, in c's coordinates. The content of a
// scrolled view may lie partly outside it on purpose, so the ancestors end there; a text editor's
// own view is no such place.
juce::Rectangle<int> visibleArea (juce::Component& c, juce::Component& top)
{
    auto area = c.getLocalBounds();

    for (auto* p = c.getParentComponent(); p != nullptr && &c != &top; p = p->getParentComponent())
    {
        if (auto* view = dynamic_cast<juce::Viewport*> (p->getParentComponent()))
            if (enclosingEditor (*view) == nullptr && dynamic_cast<juce::TextEditor*> (view) == nullptr)
                break;

        area = area.getIntersection (c.getLocalArea (p, p->getLocalBounds()));

        if (p == &top)
            break;
    }

    return area;
}

// What a component of the framework is meant to show, when the finder knows it.
std::optional<juce::String> frameworkTextOf (juce::Component& c, bool anyDrawn)
{
    // A text editor's text is drawn by the component its view shows; the rest of it draws none.
    if (auto* editor = enclosingEditor (c))
    {
        auto* holder = c.getParentComponent();
        auto* view = holder != nullptr ? dynamic_cast<juce::Viewport*> (holder->getParentComponent()) : nullptr;

        if (view == nullptr || view->getViewedComponent() != &c || editor->getPasswordCharacter() != 0)
            return std::nullopt;

        return editor->getText();
    }

    // A label whose text colour is transparent is there for accessibility only.
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        if (! label->findColour (juce::Label::textColourId).isTransparent())
            return label->isBeingEdited() ? juce::String() : label->getText();

    // A drawable button shows its text only when its look leaves room beside the picture; the text
    // it shows must be whole.
    if (auto* button = dynamic_cast<juce::DrawableButton*> (&c))
        return anyDrawn ? std::optional<juce::String> (button->getButtonText()) : std::nullopt;

    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();

    if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (&c))
        return bar->getModel() != nullptr ? bar->getModel()->getMenuBarNames().joinIntoString (" ") : juce::String();

    return std::nullopt;
}

// The drawn glyphs read back as characters, through each font's glyphs for the characters of the
// expected text and the ellipsis; a glyph of neither reads as '?'.
juce::String readBack (const std::vector<DrawnGlyph>& glyphs, const juce::String& expected)
{
    const auto alphabet = expected.removeCharacters (" \t\r\n") + ".";
    std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> charactersByFont;
    juce::String text;

    for (const auto& drawn : glyphs)
    {
        auto* typeface = drawn.font.getTypefacePtr().get();
        auto& characters = charactersByFont[typeface];

        if (characters.empty())
        {
            juce::Array<int> ids;
            juce::Array<float> offsets;
            drawn.font.getGlyphPositions (alphabet, ids, offsets);

            for (int i = 0; i < juce::jmin (ids.size(), alphabet.length()); ++i)
                characters.emplace (ids[i], alphabet[i]);
        }

        const auto found = characters.find (drawn.glyph);
        text += found != characters.end() ? found->second : (juce::juce_wchar) '?';
    }

    return text;
}
}

std::vector<std::string> CutTextFinder::find (juce::Component& top) const
{
    std::vector<std::string> faults;
    check (top, top, faults);
    return faults;
}

void CutTextFinder::check (juce::Component& c, juce::Component& top, std::vector<std::string>& faults) const
{
    // The component asked about is looked at whether or not it is on the screen yet.
    if ((&c != &top && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
        return;

    const auto visible = visibleArea (c, top);

    if (! visible.isEmpty())
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            g.reduceClipRegion (visible);
            c.paint (g);
            c.paintOverChildren (g);
        }

        const auto where = describe (c);
        const auto fault = [&] (const juce::String& what) { faults.push_back ((where + ": " + what).toStdString()); };
        auto expected = textOf ? textOf (c) : std::nullopt;

        if (! expected)
            expected = frameworkTextOf (c, ! recorder.glyphs.empty());

        if (expected)
        {
            const auto shown = readBack (recorder.glyphs, *expected);

            if (shown != expected->removeCharacters (" \t\r\n"))
                fault ("shows \"" + shown + "\" of \"" + *expected + "\"");
        }

        // One line for each way the text goes wrong, naming the glyphs concerned.
        juce::String squeezed, cut;

        for (const auto& drawn : recorder.glyphs)
        {
            const auto character = expected ? readBack ({ drawn }, *expected) : juce::String ("?");

            if (squeezedCounts && drawn.font.getHorizontalScale() < 0.99f)
                squeezed << character;

            // Half a pixel of anti-aliasing may spill over an edge.
            const auto ink = drawn.ink.reduced (0.5f);

            if (! drawn.clip.contains (ink) || ! visible.toFloat().contains (ink))
                cut << character << " (ink " << drawn.ink.toString() << ", seen " << drawn.clip.getIntersection (visible.toFloat()).toString() << ") ";
        }

        if (squeezed.isNotEmpty())
            fault ("\"" + squeezed + "\" squeezed narrower than its font");

        if (cut.isNotEmpty())
            fault ("glyphs cut: " + cut.trimEnd());
    }

    for (auto* child : c.getChildren())
        check (*child, top, faults);
}
}
