/*
 * A singleton made on first use that turns page numbers into freshly built pages and slides each
 * one into mainComponent while the shown page slides out. currentPage and the pages in
 * replacedPages are raw pointers to children of mainComponent. Slid-out pages wait in
 * replacedPages until the animator's change message finds no slide running, and are then deleted.
 * detachMainComponent stops all slides and forgets every page, leaving their deletion to the
 * content. No page appears until mainComponent is set.
 */
#include "ui/pages/PageManager.h"

#include "ui/pages/ChooseProductPage.h"
#include "ui/pages/ConnectProductPage.h"
#include "ui/pages/ConnectRadioProductPage.h"
#include "ui/pages/FirmwareIsUpToDatePage.h"
#include "ui/pages/HomePage.h"
#include "ui/pages/RadioFirmwareIsUpToDatePage.h"
#include "ui/pages/StartProductPage.h"
#include "ui/pages/UpdateCompleteProductPage.h"
#include "ui/pages/UpdateCompleteRadioProductPage.h"
#include "ui/pages/UpdatingProductPage.h"
#include "ui/pages/UpdatingRadioProductPage.h"
#include "ui/pages/VersionProductPage.h"
#include "ui/pages/VersionRadioProductPage.h"

namespace
{
// Cleared by the destructor only when it still points at the object being destroyed.
PageManager* instance = nullptr;
}

PageManager::~PageManager()
{
    // Runs first, so the pages are left to the content rather than deleted here.
    detachMainComponent();
    if (instance == this)
        instance = nullptr;
}

PageManager* PageManager::getInstance()
{
    if (instance == nullptr)
        instance = new PageManager();
    return instance;
}

int PageManager::pageNumberFor (int requested)
{
    switch (requested)
    {
        // Numbers 1 to 12 pass through; 0, negatives and anything larger map to the home page 0.
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
            return requested;
        default:
            return 0;
    }
}

std::unique_ptr<Page> PageManager::createPage (int pageNumber, const juce::String& name)
{
    switch (pageNumber)
    {
        case 1: return std::make_unique<ChooseProductPage>();
        case 2: return std::make_unique<StartProductPage> (name);
        case 3: return std::make_unique<ConnectProductPage> (name);
        case 4: return std::make_unique<ConnectRadioProductPage> (name);
        case 5: return std::make_unique<VersionRadioProductPage> (name);
        case 6: return std::make_unique<UpdatingRadioProductPage> (name);
        case 7: return std::make_unique<UpdateCompleteRadioProductPage> (name);
        case 8: return std::make_unique<RadioFirmwareIsUpToDatePage> (name);
        case 9: return std::make_unique<VersionProductPage> (name);
        case 10: return std::make_unique<UpdatingProductPage> (name);
        case 11: return std::make_unique<UpdateCompleteProductPage> (name);
        case 12: return std::make_unique<FirmwareIsUpToDatePage> (name);
        default: return std::make_unique<HomePage>();
    }
}

void PageManager::showPage (int requested)
{
    // Making a page already has effects (the connect and version pages choose the product on the
    // device side), so a request for the page shown is turned down before one is made.
    const int number = pageNumberFor (requested);
    // For example, showPage (3) while page 3 is shown returns before a new connect page could
    // select the product again.
    if (currentPage != nullptr && currentPage->getPageNumber() == number)
        return;

    transitionToPage (createPage (number, productName));
}

void PageManager::transitionToPage (std::unique_ptr<Page> newPage)
{
    // With no content to show it in, the new page is destroyed here with its unique_ptr.
    if (newPage == nullptr || mainComponent == nullptr)
        return;

    // Repeats the check for callers that hand in a ready-made page.
    if (currentPage != nullptr && currentPage->getPageNumber() == newPage->getPageNumber())
        return;

    const int W = mainComponent->getWidth();
    // Going from 3 to 9 is forward: the old page leaves to the left by the full width and the new
    // one enters from the right. Without a shown page there is no slide, so the direction does not
    // matter.
    const bool forward = currentPage != nullptr && newPage->getPageNumber() > currentPage->getPageNumber();
    const auto local = mainComponent->getLocalBounds();

    if (currentPage != nullptr)
        animator.animateComponent (currentPage, currentPage->getBounds().translated (forward ? -W : W, 0), 1.0f,
                                   slideMs, true, 1.0, 1.0);

    // From here the manager holds the page as a raw pointer and mainComponent holds it as a child.
    auto* page = newPage.release();
    page->setBounds (local);
    mainComponent->addAndMakeVisible (page);
    page->toFront (false);

    if (currentPage != nullptr)
    {
        page->setAlpha (1.0f);
        // The new page starts one width off to the side it comes from and is animated to the full
        // local bounds.
        page->setBounds (local.translated (forward ? W : -W, 0));
        animator.animateComponent (page, local, 1.0f, slideMs, true, 1.0, 1.0);
        // The old page stays alive until the slide is over.
        replacedPages.add (currentPage);
    }

    // The first page stays where it was placed, with no slide.
    currentPage = page;
}

void PageManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Messages from other broadcasters, or sent while any slide still runs, are ignored. Pages
    // replaced during overlapping slides therefore gather and are deleted together.
    if (source != &animator || animator.isAnimating())
        return;

    for (auto* page : replacedPages)
        delete page;
    replacedPages.clear();
}

void PageManager::detachMainComponent()
{
    // Stopping the slides deletes the animator's stand-ins before the content deletes its children.
    animator.cancelAllAnimations (false);
    // Pointers only; the content deletes these pages as its children.
    currentPage = nullptr;
    replacedPages.clear();
    mainComponent = nullptr;
}
