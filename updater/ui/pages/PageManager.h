#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Page;

/** Makes the wizard's pages from their numbers and slides them in and out of the main content;
    keeps what the pages share: the chosen product's name and the force-update flag. */
class PageManager : public juce::DeletedAtShutdown,
                    public juce::ChangeListener
{
public:
    PageManager() = default;
    ~PageManager() override;

    static PageManager* getInstance();

    /** Shows the page of that number (any number without a page shows the home page). A request for
        the page already shown changes nothing and makes no page. */
    void showPage (int pageNumber);

    /** Slides the page in (from the right when its number is higher than the shown page's, else
        from the left) and the shown page out; the first page is placed without a slide. */
    void transitionToPage (std::unique_ptr<Page> newPage);

    /** The animator's change message: once no slide runs, the pages slid out are deleted. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::String getProductName() const { return productName; }
    void setProductName (const juce::String& name) { productName = name; }

    /** The content component tells it is going: slides stop and the pages are forgotten, since the
        content deletes its children itself. */
    void detachMainComponent();

    Page* getCurrentPage() const { return currentPage; }
    int getNumReplacedPages() const { return replacedPages.size(); }

    static constexpr int slideMs = 350;

    bool forceUpdate = false;
    juce::Component* mainComponent = nullptr;
    juce::ComponentAnimator animator;

private:
    static std::unique_ptr<Page> createPage (int pageNumber, const juce::String& productName);
    static int pageNumberFor (int requested);

    Page* currentPage = nullptr;
    juce::Array<Page*> replacedPages;
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE (PageManager)
};
