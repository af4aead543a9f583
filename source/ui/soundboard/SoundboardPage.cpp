/*
 * Lays out the soundboard page: eight pads in two columns of four rows, the bank name, the page
 * indicator between previous and next buttons, and a free-memory line. The page listens to
 * PodcastComms. deviceDataChanged reloads every pad, the bank count and the bank name, then any
 * open pad editor, and deviceMemoryChanged updates the memory line. A bank change writes the
 * shared currentBank that each pad reads for its console index, then requests a refresh. Pads
 * report file drags here; the page spreads drop hints over consecutive pads and, on a drop, waits
 * for queued console work before sending the files or loading a show.
 */
#include "ui/soundboard/SoundboardPage.h"

#include "device/ConsoleSession.h"
#include "device/CurrentBank.h"
#include "device/DeviceManager.h"
#include "device/PadIndex.h"
#include "files/ConsoleJobsWait.h"
#include "files/PadTransfers.h"
#include "files/ShowFile.h"
#include "ui/lookandfeel/ThemeColours.h"
#include "ui/soundboard/DroppedFiles.h"
#include "ui/soundboard/FileNamedPads.h"
#include "ui/soundboard/SoundboardIcons.h"
#include "ui/soundboard/SoundboardPadEditor.h"

namespace
{
constexpr int padCount = PadIndex::padsPerBank;
// The console's free-memory reply when it could not tell.
constexpr juce::uint32 allBitsSet = 0xffffffffu;

juce::Colour iconColour()
{
    return juce::Colour (isDarkMode() ? 0xffddddddu : 0xffaaaaaau);
}

void setIcon (juce::DrawableButton& button, SoundboardIcons::Icon icon)
{
    const auto image = SoundboardIcons::create (icon, iconColour());
    // One image serves the normal, hovered and pressed states.
    button.setImages (image.get(), image.get(), image.get());
}
}

SoundboardPage::OutlineDrawableButton::OutlineDrawableButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted)
{
    setEdgeIndent (6);
}

void SoundboardPage::OutlineDrawableButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    // The image is a child of the button and is drawn over this.
    const auto alpha = (juce::uint8) (isEnabled() ? 255 : (int) (0.5f * 255.996f));
    // Inset one pixel so that the 1-pixel outline lies wholly inside the button.
    const auto shape = juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (getWidth() - 2, 0),
                                               (float) std::max (getHeight() - 2, 0));

    if (isDown)
    {
        g.setColour (juce::Colour (accentColour).withAlpha (alpha));
        g.fillRoundedRectangle (shape, 5.0f);
    }

    g.setColour (juce::Colour (0xff555555).withAlpha (alpha));
    g.drawRoundedRectangle (shape, 5.0f, 1.0f);
}

//==============================================================================
SoundboardPage::SoundboardPage()
    : juce::Component ("Soundboard"),
      showLoader (loadShow)
{
    setOpaque (true);

    for (int i = 0; i < padCount; ++i)
    {
        // Pad i gets number i, from 0 to padCount - 1, and the page hears each pad's drags.
        auto* pad = pads.add (new SoundboardPad (i));
        addAndMakeVisible (pad);
        pad->addListener (this);
    }

    PodcastComms::getInstance()->addListener (this);

    addAndMakeVisible (memoryLabel);
    memoryLabel.setFont (juce::Font ("<Sans-Serif>", "Regular", 17.0f));
    memoryLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (bankLabel);
    bankLabel.setFont (juce::Font ("<Sans-Serif>", "<Medium>", 17.0f));
    bankLabel.setJustificationType (juce::Justification::centred);
    bankLabel.setEditable (true, false, false);
    bankLabel.addListener (this);

    addAndMakeVisible (pageIndicator);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (prevButton);

    // Called once here so that the arrow icons and the memory colour are set before any theme
    // change.
    lookAndFeelChanged();
}

SoundboardPage::~SoundboardPage()
{
    // getInstanceWithoutCreating keeps teardown from creating the singleton anew.
    if (auto* comms = PodcastComms::getInstanceWithoutCreating())
        comms->removeListener (this);
}

//==============================================================================
void SoundboardPage::setCurrentBank (int bank)
{
    // Banks outside 0 to pageCount - 1 are ignored: with 3 pages, bank 3 or -1 changes nothing.
    if (bank < 0 || bank >= pageIndicator.pageCount)
        return;

    currentBank = (std::uint8_t) bank;
    pageIndicator.currentPage = bank;
    pageIndicator.repaint();
    // The pads are not reloaded here; deviceDataChanged is where they read the model.
    PodcastComms::getInstance()->requestRefresh();
}

void SoundboardPage::buttonClicked (juce::Button* button)
{
    // Stepping past either end is refused by setCurrentBank's range check.
    if (button == &nextButton)
        setCurrentBank (pageIndicator.currentPage + 1);
    else if (button == &prevButton)
        setCurrentBank (pageIndicator.currentPage - 1);
}

void SoundboardPage::labelTextChanged (juce::Label* label)
{
    if (label == &bankLabel)
        PodcastComms::getInstance()->setBankName (currentBank.load(), bankLabel.getText());
}

//==============================================================================
void SoundboardPage::deviceDataChanged (bool connected)
{
    auto* comms = PodcastComms::getInstance();
    const auto& model = comms->getShowData();

    // Pads come first, because refreshOpenEditor at the end takes its name and colour from the
    // pads.
    for (auto* pad : pads)
        pad->refreshFromModel (connected);

    const int lastBank = model.getLastBankIndex();
    // Last bank index plus one, capped at 8: index 2 gives 3 pages, and index 10 gives 8.
    pageIndicator.pageCount = lastBank < 7 ? lastBank + 1 : 8;
    pageIndicator.repaint();

    const int bank = currentBank.load();
    pageIndicator.currentPage = bank;
    pageIndicator.repaint();

    // At bank 2 of 3 pages, next is disabled and previous enabled; while disconnected, both are
    // disabled.
    nextButton.setEnabled (connected && bank < pageIndicator.pageCount - 1);
    prevButton.setEnabled (connected && bank > 0);
    bankLabel.setEnabled (connected);

    // A name the console holds is shown as it is, unless it is empty or starts with "Bank": the
    // console then gets the default name of the bank, unless it holds that already. The model's
    // name may come from a spoiled reply, so the console's own is asked before it is replaced.
    auto bankName = model.getBankName (bank);

    if (bankName.isEmpty() || bankName.startsWith ("Bank"))
    {
        // Bank index 0 gets "Bank 1". Any name starting with "Bank", such as "Bank 9" on bank 0,
        // is replaced and sent, while "Bank 1" there is shown with no message.
        const auto defaultName = "Bank " + juce::String (bank + 1);

        if (bankName != defaultName)
            comms->giveBankDefaultName (bank, defaultName);

        bankName = defaultName;
    }

    bankLabel.setText (bankName, juce::dontSendNotification);

    refreshOpenEditor();
}

void SoundboardPage::refreshOpenEditor()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
    {
        // Only the first call-out box among the modal components is searched; the loop returns
        // after it, whether or not it held an editor.
        auto* box = dynamic_cast<juce::CallOutBox*> (modal->getModalComponent (i));

        if (box == nullptr)
            continue;

        for (auto* child : box->getChildren())
            if (child->getComponentID() == SoundboardPadEditor::componentId)
                if (auto* editor = dynamic_cast<SoundboardPadEditor*> (child))
                    editor->refreshFromModel();

        return;
    }
}

void SoundboardPage::deviceMemoryChanged (bool connected)
{
    if (! connected)
    {
        memoryLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto freeBytes = PodcastComms::getInstance()->getShowData().getFreeMemory();

    // The console answers all bits set when it could not tell; the last text stays.
    if (freeBytes == allBitsSet)
        return;

    // Bytes are divided by 1048576 and shown with one decimal: 104857600 bytes reads "100.0 MB
    // available of 512 MB".
    const auto megabytes = (float) (juce::int32) freeBytes / 1048576.0f;
    memoryLabel.setText (juce::String (megabytes, 1) + TRANS (" MB available of 512 MB"), juce::dontSendNotification);
}

//==============================================================================
void SoundboardPage::padFileDragEnter (SoundboardPad* pad, const juce::StringArray& files)
{
    // A show archive as the first file puts no hints on the pads.
    if (files.isEmpty() || DroppedFiles::isShow (files[0]))
        return;

    // Hints run from the pad under the pointer onward and stop at the last pad: three files over
    // pad 6 mark pads 6 and 7, and the third file gets none.
    for (int i = 0; i < files.size() && pad->getPadNumber() + i < padCount; ++i)
        pads[pad->getPadNumber() + i]->setDropHint (DroppedFiles::nameWithoutExtension (files[i]));
}

void SoundboardPage::padFileDragExit (SoundboardPad*, const juce::StringArray&)
{
    // Every pad is cleared, whichever pad the drag left.
    for (auto* pad : pads)
        pad->setDropHint ({});
}

void SoundboardPage::padFilesDropped (SoundboardPad* pad, const juce::StringArray& files)
{
    auto* comms = PodcastComms::getInstance();
    const ConsoleSession session;
    // Polling stays off for the whole drop and is turned back on after every outcome; the session
    // object lives until then.
    comms->setPolling (false);

    // The drop waits for what was queued before it, behind the progress window when that takes
    // more than a moment; a console that has not answered by then, or went away meanwhile, will
    // not take the files either.
    switch (const auto waited = ConsoleJobsWait::run (*comms, DroppedFiles::nameWithoutExtension (files[0]), session))
    {
        case ConsoleOutcome::repliesAstray:
        case ConsoleOutcome::consoleSilent:
        case ConsoleOutcome::consoleGone:
            AudioUtils::PadTransfers::getDialogs().showError (ConsoleJobsWait::whyNotDone (waited, "the dropped files were not sent."));
            break;

        case ConsoleOutcome::cancelled:
            break;

        case ConsoleOutcome::whole:
            // Only a lone show archive is loaded as a show; any other list is sent to the pads
            // from the drop pad's console index on.
            if (files.size() == 1 && DroppedFiles::isShow (files[0]))
            {
                showLoader (juce::File (files[0]));
            }
            else
            {
                const FileNamedPads naming;
                comms->transferFilesToPads (files, pad->getPadIndex(), padCount, &session);
            }
            break;
    }

    comms->setPolling (true);
}

bool SoundboardPage::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 || ! isEnabled())
        return false;

    // The page takes only a single show archive; audio files are taken by the pads themselves.
    return files.size() == 1 && DroppedFiles::isShow (files[0]);
}

void SoundboardPage::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.size() == 1 && DroppedFiles::isShow (files[0]))
        showLoader (juce::File (files[0]));
}

//==============================================================================
void SoundboardPage::paint (juce::Graphics& g)
{
    // The page is opaque, so it fills its whole area.
    g.fillAll (isDarkMode() ? juce::Colour (0xff282828) : juce::Colours::white);
}

void SoundboardPage::resized()
{
    const int w = getWidth(), h = getHeight();
    // Example with w = 500 and h = 800: m = 10, availableHeight 768, halfWidth 230, cell = min
    // (178, 230) = 178, padSize 158.
    const int m = w / 50;
    const int availableHeight = std::max (h - 2 * m - 12, 0);
    const int halfWidth = std::max (w - 4 * m, 0) / 2;
    const int cell = std::min ((int) ((double) availableHeight / 4.3), halfWidth);
    const int padSize = std::max (cell - 2 * m, 0);

    for (int i = 0; i < padCount; ++i)
    {
        const int row = i / 2, column = i % 2;
        // The columns meet at 3m + halfWidth. With the numbers above, x is 82 and 260 and rows lie
        // at y 14, 192, 370 and 548, leaving 2m between pads.
        const int x = column == 0 ? 3 * m + halfWidth - cell : 3 * m + halfWidth;
        pads[i]->setBounds (x, 2 * m - 6 + row * cell, padSize, padSize);
    }

    bankLabel.setBounds (w / 2 - 100, h - 64, 200, 25);
    pageIndicator.setCentrePosition (w / 2, h - 32);
    prevButton.setSize (34, 34);
    prevButton.setCentrePosition (32, h - 36);
    nextButton.setSize (34, 34);
    nextButton.setCentrePosition (w - 32, h - 36);

    // The flag lets the button listeners register once, however often the page is resized.
    if (! listeningToButtons)
    {
        nextButton.addListener (this);
        prevButton.addListener (this);
        listeningToButtons = true;
    }

    // A strip h/30 tall whose bottom sits a fifth of its height above the page's: h = 800 gives 26
    // pixels at y = 769.
    memoryLabel.setBounds (0, h - h / 30 - (h / 30) / 5, w, std::max (h / 30, 0));
}

void SoundboardPage::lookAndFeelChanged()
{
    // Icons and the memory colour depend on dark mode, so they are rebuilt on each look-and-feel
    // change.
    setIcon (nextButton, SoundboardIcons::Icon::bankNext);
    setIcon (prevButton, SoundboardIcons::Icon::bankPrevious);
    memoryLabel.setColour (juce::Label::textColourId, juce::Colour (isDarkMode() ? 0xffccccccu : 0xff3f4041u));
}
