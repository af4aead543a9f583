// The save and load choosers as the program runs them where the desktop has no chooser of its own:
// the framework's dialog in the companion's look, driven as a person would while it runs modally.

#include "GuiTestSupport.h"

#include "files/PadTransfers.h"
#include "files/RecordingDownload.h"
#include "files/SaveFileChooser.h"
#include "files/SettingsChoosers.h"
#include "files/ShowDialogs.h"
#include "recordings/TempFolder.h"
#include "support/ProgressWindowActions.h"
#include "support/SavedPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

using juce::Colour;
using testsupport::WhenThen;

namespace
{
template <typename Type>
Type* topModal()
{
    return dynamic_cast<Type*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = nullptr)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (matches == nullptr || matches (*found)))
            return found;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

juce::FileBrowserComponent* openChooser()
{
    auto* dialog = topModal<juce::FileChooserDialogBox>();
    return dialog != nullptr ? findChild<juce::FileBrowserComponent> (*dialog) : nullptr;
}

// Types a name into the chooser's file name box and presses its first button ("Save").
void saveAs (const juce::String& name)
{
    auto* dialog = topModal<juce::FileChooserDialogBox>();
    findChild<juce::TextEditor> (*dialog)->setText (name, true);
    buttonWithText (*dialog, "Save")->triggerClick();
}

void cancelChooser()
{
    buttonWithText (*topModal<juce::FileChooserDialogBox>(), "Cancel")->triggerClick();
}

// The framework's built-in dialog: a chooser of the desktop would be another program.
bool builtInChooser()
{
    return ! juce::FileChooser::isPlatformDialogAvailable();
}

// WCAG contrast ratio of two opaque colours (1 for the same colour, 21 for black on white).
double contrast (Colour a, Colour b)
{
    const auto luminance = [] (Colour c)
    {
        const auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The colour most pixels of the area have.
Colour backgroundOf (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    return Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
}

// How well the text of an area stands out: the strongest contrast of any pixel against the area's
// background. Anti-aliased glyphs reach the text colour in their stems.
double inkContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto background = backgroundOf (image, area);
    double best = 1.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, contrast (image.getPixelAt (x, y), background));

    return best;
}

void savePicture (const juce::Image& left, const juce::Image& right, const char* name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    ASSERT_TRUE (testsupport::savePicture (testsupport::sideBySide ({ left, right }), file));
    std::cout << "Screenshot: " << file.getFullPathName() << std::endl;
}

struct ChooserPicture
{
    juce::Image image;
    std::map<std::string, juce::Rectangle<int>> textAreas;   // in the picture
    juce::Rectangle<int> filenameField;
};

// The settings chooser as "Save Settings..." opens it on a folder with two settings files.
ChooserPicture pictureOfSettingsChooser (bool dark)
{
    ScopedTheme theme (dark);
    TempFolder temp;
    temp["desk.hvxsettings"].replaceWithText ("x");
    temp["morning show.hvxsettings"].replaceWithText ("x");
    temp["notes.txt"].replaceWithText ("x");

    ChooserPicture picture;

    const auto listed = [] (juce::FileBrowserComponent* browser)
    {
        auto* list = browser != nullptr ? dynamic_cast<juce::ListBox*> (browser->getDisplayComponent()) : nullptr;
        return list != nullptr && list->getModel()->getNumRows() == 2;
    };

    WhenThen look ([&] { return listed (openChooser()); }, [&]
    {
        auto& dialog = *topModal<juce::FileChooserDialogBox>();
        auto& browser = *openChooser();
        auto& list = *dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
        const auto inDialog = [&] (juce::Component& c, juce::Rectangle<int> area) { return dialog.getLocalArea (&c, area); };

        picture.image = snapshot (dialog);

        auto* folderBox = findChild<juce::ComboBox> (browser);
        auto* fileName = findChild<juce::TextEditor> (browser);
        auto* caption = findChild<juce::Label> (browser, [] (juce::Label& l) { return l.getText() == "file:"; });
        auto* goUp = findChild<juce::DrawableButton> (browser);

        // Inside each element's outline; the list row's name, without its icon, size and date.
        picture.textAreas["folder box"] = inDialog (*folderBox, folderBox->getLocalBounds().reduced (3).withTrimmedRight (folderBox->getHeight()));
        picture.textAreas["list row"] = inDialog (list, list.getRowPosition (0, true).withTrimmedLeft (34).withWidth (list.getWidth() / 2));
        picture.textAreas["file name box"] = inDialog (*fileName, fileName->getLocalBounds().reduced (2));
        picture.textAreas["file: caption"] = inDialog (*caption, caption->getLocalBounds());
        picture.textAreas["go-up button"] = inDialog (*goUp, goUp->getLocalBounds().reduced (4));

        for (auto* text : { "Save", "Cancel", "New Folder" })
            if (auto* button = buttonWithText (dialog, text))
                picture.textAreas[text] = inDialog (*button, button->getLocalBounds().reduced (4));

        picture.filenameField = picture.textAreas["file name box"];
        cancelChooser();
    });

    EXPECT_EQ (SettingsChoosers::nativeChoosers().chooseSettingsToSave (temp["Untitled.hvxsettings"]), juce::File());
    EXPECT_TRUE (look.fired);
    return picture;
}
}

TEST (FileChoosers, TheBuiltInChooserIsReadableInBothThemes)
{
    if (! builtInChooser())
        GTEST_SKIP() << "the desktop has a chooser of its own";

    const auto dark = pictureOfSettingsChooser (true);
    const auto light = pictureOfSettingsChooser (false);
    savePicture (dark.image, light.image, "file-chooser-dark-light.png");

    for (const auto* picture : { &dark, &light })
    {
        SCOPED_TRACE (picture == &dark ? "dark" : "light");
        ASSERT_EQ (picture->textAreas.size(), 8u);

        for (const auto& [element, area] : picture->textAreas)
            EXPECT_GE (inkContrast (picture->image, area), 4.5) << element;

        // A light field in the white dialog, as the message boxes' are.
        EXPECT_GT (backgroundOf (picture->image, picture->filenameField).getPerceivedBrightness(), 0.8f);
    }
}

TEST (FileChoosers, ANameTypedWithoutTheExtensionGetsIt)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };

    const Case cases[] {
        { "my console", "my console.hvxsettings" },
        { "my console.hvxsettings", "my console.hvxsettings" },
        { "MY CONSOLE.HVXSETTINGS", "MY CONSOLE.HVXSETTINGS" },
        { "Ep. 5", "Ep. 5.hvxsettings" },
        { "backup.hvxshow", "backup.hvxshow.hvxsettings" },
    };

    const juce::File folder ("/tmp/folder");

    for (const auto& c : cases)
        EXPECT_EQ (SaveFileChooser::withExtension (folder.getChildFile (c.typed), "hvxsettings"), folder.getChildFile (c.saved)) << c.typed;

    EXPECT_EQ (SaveFileChooser::withExtension ({}, "wav"), juce::File()) << "a cancelled chooser stays cancelled";
}

TEST (FileChoosers, EverySaveChooserSavesUnderTheNameWithItsExtension)
{
    if (! builtInChooser())
        GTEST_SKIP() << "the desktop has a chooser of its own";

    ScopedTheme theme (false);
    TempFolder temp;

    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File&)> choose;
        const char* extension;
    };

    const Case cases[] {
        { "settings", SettingsChoosers::nativeChoosers().chooseSettingsToSave, "hvxsettings" },
        { "show", ShowDialogs::nativeDialogs().chooseShowToSave, "hvxshow" },
        { "pad sound", AudioUtils::PadTransfers::nativeDialogs().chooseFileToSave, "wav" },
        { "recording export", AudioUtils::RecordingDownload::chooseWithNativeDialog, "wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WhenThen type ([] { return openChooser() != nullptr; }, [] { saveAs ("my console"); });

        EXPECT_EQ (c.choose (temp["Untitled"]), temp[juce::String ("my console.") + c.extension]);
        EXPECT_TRUE (type.fired);
    }
}

TEST (FileChoosers, OverwritingIsAskedAboutTheCompletedNameInABoxWhoseTextsFit)
{
    if (! builtInChooser())
        GTEST_SKIP() << "the desktop has a chooser of its own";

    juce::Image boxes[2];

    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        ScopedTheme theme (dark);
        TempFolder temp;
        const auto existing = temp["my console.hvxsettings"];
        existing.replaceWithText ("kept");
        const auto choose = SettingsChoosers::nativeChoosers().chooseSettingsToSave;

        // Declined: the chooser comes back at the completed name, and cancelling it writes nothing.
        juce::String question, secondName;
        juce::Image box;
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> buttons;

        WhenThen type ([] { return openChooser() != nullptr; }, [] { saveAs ("my console"); });
        WhenThen decline ([] { return topModal<juce::AlertWindow>() != nullptr; }, [&]
        {
            auto* alert = topModal<juce::AlertWindow>();
            question = alert->getDescription();
            box = snapshot (*alert);

            for (auto* child : alert->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child))
                    buttons.push_back ({ b->getButtonText(), b->getBounds() });

            alert->triggerButtonClick ("Cancel");
        });
        WhenThen giveUp ([&] { return decline.fired && openChooser() != nullptr; }, [&]
        {
            secondName = findChild<juce::TextEditor> (*openChooser())->getText();
            cancelChooser();
        });

        EXPECT_EQ (choose (temp["Untitled.hvxsettings"]), juce::File());
        ASSERT_TRUE (giveUp.fired);
        EXPECT_TRUE (question.contains (existing.getFullPathName())) << question;
        EXPECT_EQ (secondName, "my console.hvxsettings");
        EXPECT_EQ (existing.loadFileAsString(), "kept");

        // Confirmed: that file is the one to write.
        WhenThen typeAgain ([] { return openChooser() != nullptr; }, [] { saveAs ("my console"); });
        WhenThen confirm ([] { return topModal<juce::AlertWindow>() != nullptr; },
                          [] { topModal<juce::AlertWindow>()->triggerButtonClick ("Overwrite"); });
        EXPECT_EQ (choose (temp["Untitled.hvxsettings"]), existing);
        EXPECT_TRUE (confirm.fired);

        // Every button's text fits it in the font the look draws it with (half the button's height),
        // and stands out from the button ("Cancel" is light grey in both themes).
        ASSERT_EQ (buttons.size(), 2u);
        int buttonsTop = box.getHeight();

        for (const auto& [text, bounds] : buttons)
        {
            EXPECT_LE (juce::Font ((float) bounds.getHeight() * 0.5f).getStringWidthFloat (text) + 8.0f, (float) bounds.getWidth()) << text;
            EXPECT_GE (inkContrast (box, bounds.reduced (4)), 4.5) << text;
            buttonsTop = std::min (buttonsTop, bounds.getY());
        }

        // The warning triangle is a large faint mark behind the box's top-left corner: cut by the
        // box's top and left edges, reaching past the start of the text, and only tinting what
        // lies beneath it (a translucent red, never the full red).
        int iconLeft = box.getWidth(), iconTop = box.getHeight(), iconRight = 0, iconBottom = 0, strongestRed = 0;

        for (int y = 0; y < buttonsTop; ++y)
        {
            for (int x = 0; x < box.getWidth(); ++x)
            {
                const auto p = box.getPixelAt (x, y);

                if (p.getRed() > p.getBlue() + 60)
                {
                    iconLeft = std::min (iconLeft, x), iconRight = std::max (iconRight, x);
                    iconTop = std::min (iconTop, y), iconBottom = std::max (iconBottom, y);
                    strongestRed = std::max (strongestRed, p.getRed() - p.getGreen());
                }
            }
        }

        EXPECT_LE (iconLeft, 2);
        EXPECT_LE (iconTop, 2);
        EXPECT_GE (iconRight, 100);
        EXPECT_GE (iconBottom, 100);
        EXPECT_LT (strongestRed, 0xff - 0x2a) << "the icon is translucent";
        boxes[dark ? 1 : 0] = box;
    }

    savePicture (boxes[0], boxes[1], "file-exists-light-dark.png");
}
