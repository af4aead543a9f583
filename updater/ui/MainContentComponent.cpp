#include "ui/MainContentComponent.h"

#include "ui/pages/PageManager.h"

MainContentComponent::MainContentComponent()
{
    setSize (660, 440);
    setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    auto* pages = PageManager::getInstance();
    pages->mainComponent = this;
    pages->showPage (0);
    pages->animator.addChangeListener (pages);
}

MainContentComponent::~MainContentComponent()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The page manager lets go of the pages first, so it holds nothing that is deleted here.
    if (auto* pages = PageManager::getInstance(); pages->mainComponent == this)
        pages->detachMainComponent();

    for (int i = getNumChildComponents(); --i >= 0;)
        delete getChildComponent (i);

    // Nothing may use the look and feel once it is gone.
    setLookAndFeel (nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
}

void MainContentComponent::resized()
{
    if (getNumChildComponents() > 0)
        getChildComponent (0)->setBounds (getLocalBounds());
}
