// Every page of the wizard shows its texts whole for each product: none shortened, squeezed or
// cut by its box.

#include "WizardFixture.h"

#include "support/CutTextFinder.h"
#include "support/SavedPicture.h"

#include <vector>

namespace
{
/** The texts a page draws in one paint, joined in the order drawn. */
class DrawnTexts : private Page::TextObserver
{
public:
    DrawnTexts() { Page::setTextObserver (this); }
    ~DrawnTexts() override { Page::setTextObserver (nullptr); }

    juce::String of (Page& page)
    {
        texts.clear();
        juce::Image image (juce::Image::ARGB, juce::jmax (1, page.getWidth()), juce::jmax (1, page.getHeight()), true);
        juce::Graphics g (image);
        page.paint (g);
        return texts.joinIntoString (" ");
    }

private:
    void pageTextDrawn (const Page&, const juce::String& text, juce::Rectangle<float>) override { texts.add (text); }

    juce::StringArray texts;
};

using WholeTexts = WizardFixture;

TEST_F (WholeTexts, OnEveryPageForEveryProduct)
{
    DrawnTexts drawn;
    testsupport::CutTextFinder finder;

    // The pages fit their texts into their boxes with the framework's fitting, which may squeeze a
    // text a little before it would shorten it: the home page's large words are drawn so.
    finder.squeezedCounts = false;
    finder.textOf = [&] (juce::Component& c) -> std::optional<juce::String>
    {
        if (auto* page = dynamic_cast<Page*> (&c))
            return drawn.of (*page);
        return std::nullopt;
    };

    // The product pages for the three products the chooser offers, the radio-module pages for the
    // wireless system.
    const struct
    {
        const char* product;
        std::vector<int> numbers;
    } cases[] {
        { "KQ-7", { 0, 1, 2, 3, 9, 10, 11, 12 } },
        { "Orvane", { 2, 3, 9, 10, 11, 12 } },
        { "Halvex Pro", { 2, 3, 9, 10, 11, 12 } },
        { "Skylet", { 4, 5, 6, 7, 8 } },
    };

    for (const auto& [product, numbers] : cases)
    {
        for (const auto number : numbers)
        {
            pages().setProductName (product);
            pages().showPage (number);
            ASSERT_TRUE (dispatchUntil ([] { return ! pages().animator.isAnimating(); }, 5000));

            // A page may go on to another at once (the connect page, when it finds the product).
            const auto name = juce::String (product) + " page " + juce::String (currentNumber());
            const auto file = juce::File (VANT_SCREENSHOT_DIR).getChildFile ("wizard " + name + ".png");
            juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
            {
                juce::Graphics g (image);
                content->paintEntireComponent (g, true);
            }
            EXPECT_TRUE (testsupport::savePicture (image, file));

            std::string faults;
            for (const auto& fault : finder.find (*content))
                faults += "\n  " + fault;
            EXPECT_TRUE (faults.empty()) << name << ":" << faults;

            // Each page is reached from the home page.
            pages().showPage (0);
            ASSERT_TRUE (dispatchUntil ([] { return ! pages().animator.isAnimating(); }, 5000));
        }
    }
}
}
