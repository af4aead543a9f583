/*
 * Shows one tile per product in a wrapping, centred flex box and turns a click on a tile into a
 * product choice. The constructor adds the pictures as children in index order. resized rebuilds
 * the flex items and fits each picture into its tile. paint and tileAt read the bounds that
 * resized left in the items, so they rely on it having run.
 */
#include "ui/pages/ChooseProductPage.h"

#include "engine/ProductTable.h"
#include "ui/ProductPictures.h"
#include "ui/UpdaterStyle.h"
#include "ui/pages/PageManager.h"

namespace
{
constexpr int productCount = 3;

/** The picture's own frame: the view box of its drawing, which gives its proportions. What it
    draws may leave parts of the box empty, or reach past it, so its outline is no guide. */
juce::Rectangle<float> viewBoxOf (const juce::Drawable& picture)
{
    if (const auto* drawing = dynamic_cast<const juce::DrawableComposite*> (&picture))
        return drawing->getContentArea();

    return picture.getDrawableBounds();
}
}

ChooseProductPage::ChooseProductPage() : Page ({}, 1)
{
    flexBox.flexDirection = juce::FlexBox::Direction::row;
    flexBox.flexWrap = juce::FlexBox::Wrap::wrap;
    flexBox.alignContent = juce::FlexBox::AlignContent::center;
    flexBox.alignItems = juce::FlexBox::AlignItems::stretch;
    flexBox.justifyContent = juce::FlexBox::JustifyContent::center;

    for (int i = 0; i < productCount; ++i)
    {
        // A name with no picture leaves a null entry in the list and adds no child to the page.
        pictures.push_back (productImageForName (productNameForIndex (i), false));
        if (pictures.back() != nullptr)
            addAndMakeVisible (*pictures.back());
    }
}

void ChooseProductPage::resized()
{
    flexBox.items.clear();

    // Tiles are sized from the area below a 60-pixel top band and above a 20-pixel bottom band. In
    // a 900 by 600 area, each tile is 284 by 384, with a 6-pixel margin around it.
    const auto area = getLocalBounds().withTrimmedTop (60).withTrimmedBottom (20);
    const int tileW = area.getWidth() / 3 - 16;
    const int tileH = (2 * area.getHeight()) / 3 - 16;

    for (int i = 0; i < productCount; ++i)
        flexBox.items.add (juce::FlexItem ((float) tileW, (float) tileH)
                               .withMinWidth ((float) tileW)
                               .withMinHeight ((float) tileH)
                               .withMargin (6.0f));

    flexBox.performLayout (area);

    // The pictures, in index order, each into its tile.
    int k = 0;
    // Pictures are matched to tiles by their order among the drawable children, not by product
    // index.
    for (auto* child : getChildren())
    {
        auto* picture = dynamic_cast<juce::Drawable*> (child);
        if (picture == nullptr || k >= flexBox.items.size())
            continue;

        const auto item = flexBox.items[k++].currentBounds;
        const float s = juce::jmin (item.getWidth(), item.getHeight());
        auto square = juce::Rectangle<float> (s, s).withCentre (item.getCentre());

        const auto own = viewBoxOf (*picture);
        if (own.isEmpty())
            continue;

        // The square is inset more across the picture's shorter side. A 140-pixel square for a
        // picture twice as wide as tall loses 10 at each side and 40 at top and bottom, leaving
        // 120 by 60, and is then moved up 9 pixels.
        square = square.reduced (s / 7.0f * (own.getHeight() / own.getWidth()),
                                 s / 7.0f * (own.getWidth() / own.getHeight()))
                     .translated (0.0f, -9.0f);

        // The transform maps the picture's view box into that area, centred and with its
        // proportions kept.
        if (! square.isEmpty())
            picture->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (own, square));
    }

    Page::resized();
}

void ChooseProductPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.935f));

    for (const auto& item : flexBox.items)
    {
        const auto b = item.currentBounds;
        g.setColour (juce::Colour::greyLevel (1.0f));
        g.fillRect (b);
        g.setColour (juce::Colour::greyLevel (0.85f));
        g.drawRect (b, 1.0f);
        g.setColour (juce::Colour::greyLevel (0.55f));
        // A 26-pixel grey strip along the bottom of each tile holds the product name.
        g.fillRect (b.withTop (b.getBottom() - 26.0f));
    }

    g.setColour (goldColour);
    const auto title = relativeBounds (*this, 0.0f, 0.055f, 1.0f, 0.06f);
    drawPageText (g, "Choose your product...", title, "Medium", 1.35f, juce::Justification::centred, 1);

    // The names sit in the grey strips, their font 0.78 of the title box's height.
    g.setColour (juce::Colours::white);
    for (int i = 0; i < flexBox.items.size() && i < productCount; ++i)
    {
        // The name's box is the tile rounded out to whole pixels and raised 2 pixels.
        const auto box = flexBox.items[i].currentBounds.getSmallestIntegerContainer().translated (0, -2).toFloat();
        drawPageText (g, productNameForIndex (i), box, "Book", 0.78f * title.getHeight() / box.getHeight(),
                      juce::Justification::centredBottom, 1);
    }
}

int ChooseProductPage::tileAt (juce::Point<float> position) const
{
    for (int i = 0; i < flexBox.items.size() && i < productCount; ++i)
    {
        // Left and top edges belong to the tile, right and bottom edges do not.
        const auto b = flexBox.items[i].currentBounds;
        if (position.x >= b.getX() && position.y >= b.getY() && position.x < b.getRight() && position.y < b.getBottom())
            return i;
    }
    return -1;
}

void ChooseProductPage::mouseUp (const juce::MouseEvent& event)
{
    // The position is converted into the page's coordinates, whichever component received the
    // event.
    const int index = tileAt (event.getEventRelativeTo (this).position);
    if (index < 0)
        return;

    auto* manager = PageManager::getInstance();
    manager->setProductName (productNameForIndex (index));
    // Each click sets the flag again, so it is true only when Alt is held at the moment of that
    // click.
    manager->forceUpdate = juce::ModifierKeys::getCurrentModifiers().isAltDown();
    manager->showPage (2);
}
