// Pad and bank names as the console keeps them: what the name rule makes of text and of the bytes
// a console sends, and the same rule in the soundboard's name fields.

#include "SoundboardFixture.h"

#include "device/ConsoleName.h"
#include "ui/soundboard/SoundboardPadEditor.h"

using namespace soundboardtest;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

std::string bytes (const juce::String& text)
{
    return text.toStdString();
}

/** Types the text into the label's editor as the keyboard would, then ends the edit with Return. */
void type (juce::Label& label, const juce::String& text)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret (text);
    label.hideEditor (false);
}
}

TEST (ConsoleName, TextIsCutToSixteenBytesOfWholeCharacters)
{
    const std::pair<const char*, const char*> cases[] {
        { "\xc3\xbc" "berlange Bank Nummer Eins", "\xc3\xbc" "berlange Bank " },
        { "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc",
          "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6" },
        { "Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t\xc3\xa9", "Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t\xc3\xa9" },
        { "fifteen letters+1", "fifteen letters+" },
        { "abcdefghijklmno\xf0\x9f\x8e\xb5", "abcdefghijklmno" },
        { "", "" },
    };

    for (const auto& [text, kept] : cases)
        EXPECT_EQ (bytes (ConsoleName::fit (utf8 (text))), std::string (kept)) << text;

    EXPECT_EQ (ConsoleName::fit (utf8 ("Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t\xc3\xa9"), 12), utf8 ("Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t"));
    EXPECT_EQ (ConsoleName::fit ("abc", 0), juce::String());
    EXPECT_EQ (ConsoleName::fit ("abc", -4), juce::String());
}

TEST (ConsoleName, BytesFromADeviceBecomeTheirValidStartOnly)
{
    // Each a name's bytes as a console could send them, and the text made of them.
    const std::pair<std::string, std::string> cases[] {
        { "a\xaf", "a" },                                           // a stray continuation byte
        { "Jingle\xc3", "Jingle" },                                 // a character cut at the end
        { "abcdefghijklmn\xe2\x82", "abcdefghijklmn" },             // three bytes cut after two
        { "ok\xc0\x80" "after", "ok" },                             // an overlong NUL
        { "ok\xe0\x80\xaf", "ok" },                                 // an overlong slash
        { "ok\xed\xa0\x80", "ok" },                                 // a surrogate
        { "ok\xf4\x90\x80\x80", "ok" },                             // above U+10FFFF
        { "ok\xf5\x80\x80\x80", "ok" },                             // a lead byte that never starts one
        { "ok\xff", "ok" },
        { std::string ("nul\0hidden", 10), "nul" },                 // the text ends at the first NUL
        { "\xe2\x82\xac \xf0\x9f\x8e\xb5 \xc3\xa9", "\xe2\x82\xac \xf0\x9f\x8e\xb5 \xc3\xa9" },   // all valid
    };

    for (const auto& [sent, made] : cases)
    {
        const auto text = ConsoleName::fromBytes (reinterpret_cast<const std::uint8_t*> (sent.data()), sent.size());
        EXPECT_EQ (bytes (text), made) << juce::String::toHexString (sent.data(), (int) sent.size());
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 64));
    }
}

TEST_F (ConnectedSoundboard, NamesAConsoleSendsBrokenReachThePageAsTheirValidStart)
{
    // The name's 16th byte starts a character its 17th would end.
    auto pad = console.pad (3);
    pad.name = "Zw\xc3\xb6lf Minuten!\xc3\xa9t";
    console.setPad (3, pad);
    console.setBankName (0, "a\xaf" "bcdef");

    comms->requestPadName (3);
    comms->requestBankName (0);
    comms->waitUntilIdle();

    const auto& model = comms->getShowData();
    EXPECT_EQ (bytes (model.getPad (3).name), "Zw\xc3\xb6lf Minuten!");
    EXPECT_EQ (model.getBankName (0), "a");

    // Text operations that walk the characters stay inside the text.
    juce::StringArray words;
    words.addTokens (model.getPad (3).name, " ", "\"");
    ASSERT_EQ (words.size(), 2);
    EXPECT_EQ (words[0], utf8 ("Zw\xc3\xb6lf"));
    EXPECT_EQ (words[1], "Minuten!");

    comms->getShowData().setPadJingleSize (3, 4096);
    page.deviceDataChanged (true);
    EXPECT_EQ (page.getPad (3).getPadName(), model.getPad (3).name);
}

TEST_F (ConnectedSoundboard, NameFieldsTakeWhatTheConsoleKeeps)
{
    page.deviceDataChanged (true);
    comms->waitUntilIdle();

    // The bank name: the field shows what the console holds afterwards.
    const auto bankName = utf8 ("\xc3\xbc" "berlange Bank Nummer Eins");
    type (page.getBankLabel(), bankName);
    comms->waitUntilIdle();
    EXPECT_EQ (bytes (page.getBankLabel().getText()), "\xc3\xbc" "berlange Bank ");
    EXPECT_EQ (console.bankName (0), bytes (page.getBankLabel().getText()));
    EXPECT_EQ (comms->getShowData().getBankName (0), page.getBankLabel().getText());

    // The pad name, through the pad editor.
    givePadASound (2, 0xff008000, "Applause");
    page.deviceDataChanged (true);
    SoundboardPadEditor editor (&page.getPad (2));
    const auto padName = utf8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc");
    type (editor.getNameLabel(), padName);
    comms->waitUntilIdle();
    const std::string kept = "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6";
    EXPECT_EQ (bytes (editor.getNameLabel().getText()), kept);
    EXPECT_EQ (bytes (page.getPad (2).getPadName()), kept);
    EXPECT_EQ (console.pad (2).name, kept);

    // A character typed into a full field is refused, whatever its size; text replacing a
    // selection may use the selection's bytes.
    auto& label = editor.getNameLabel();
    label.showEditor();
    auto* field = label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    field->moveCaretToEnd();
    field->insertTextAtCaret ("x");
    EXPECT_EQ (bytes (field->getText()), kept);
    field->setHighlightedRegion ({ 0, 2 });
    field->insertTextAtCaret ("abcdefgh");
    EXPECT_EQ (bytes (field->getText()), "abcd\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6");
    label.hideEditor (true);
}
