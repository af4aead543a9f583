/*
 * Turns show data into the contents tree and moves trees to and from XML files. createBankTree
 * builds one bank's node from a copy of the model, pad colours travel as hexadecimal text,
 * saveTreeAsXmlFile writes through a replacement file with CRLF line ends, and loadTreeFromXmlFile
 * lets the parser see only text that readSafeXmlText has passed.
 */
#include "files/ShowContents.h"

#include "device/PadIndex.h"
#include "device/ShowData.h"
#include "files/ReplacementFile.h"
#include "files/SafeXmlText.h"
#include "files/ShowIdentifiers.h"

using namespace ShowIdentifiers;

juce::ValueTree createBankTree (const ShowData& model, int bank)
{
    // Banks outside 0 to numBanks-1 are caught only in debug builds; release builds pass bank on
    // to PadIndex::make as it is.
    jassert (bank >= 0 && bank < PadIndex::numBanks);

    const ShowData snapshot (model);
    juce::ValueTree bankNode (HVX_Bank);
    bankNode.setProperty (Bank_Name, snapshot.getBankName (bank), nullptr);

    for (int p = 0; p < PadIndex::padsPerBank; ++p)
    {
        const auto pad = snapshot.getPad (PadIndex::make (bank, p));
        juce::ValueTree padNode (HVX_Pad);
        bankNode.appendChild (padNode, nullptr);
        padNode.setProperty (Pad_Name, pad.name, nullptr);
        padNode.setProperty (Pad_Play_Style, pad.playStyle, nullptr);
        padNode.setProperty (Pad_Colour, padColourText (pad.colour), nullptr);
        padNode.setProperty (Pad_Jingle_Size, pad.jingleSize, nullptr);
        padNode.setProperty (Pad_CRC, pad.crc, nullptr);
    }

    return bankNode;
}

juce::String padColourText (juce::uint32 argb)
{
    // For example 0x0000FF00 gives "ff00", which padColourFromText reads back as 0x0000FF00.
    return juce::String::toHexString ((int) argb);
}

juce::uint32 padColourFromText (const juce::String& text)
{
    return (juce::uint32) text.getHexValue32();
}

juce::Result saveTreeAsXmlFile (const juce::File& target, const juce::ValueTree& tree)
{
    jassert (tree.isValid());
    const auto failure = juce::Result::fail ("Save failed to " + target.getFullPathName());

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return failure;

    juce::XmlElement::TextFormat format;
    const auto text = xml->toString (format);

    ReplacementFile replacement (target);

    {
        juce::FileOutputStream out (replacement.getFile(), 16384);

        if (! out.openedOk())
            return failure;

        // The framework's writer already ends its lines with CRLF; any bare line feed gets its
        // carriage return here, in one pass: the framework's replace searches each time from the
        // text's start, and a sounds map of thousands of entries took minutes.
        juce::MemoryOutputStream lines;
        const auto* start = text.toRawUTF8();

        for (const auto* c = start; *c != 0; ++c)
        {
            // For "a\nb" a carriage return goes before the line feed, giving "a\r\nb"; "a\r\nb"
            // stays as it is, and the c == start test keeps c[-1] from reading before the text.
            if (*c == '\n' && (c == start || c[-1] != '\r'))
                lines.writeByte ('\r');

            lines.writeByte (*c);
        }

        if (! out.write (lines.getData(), lines.getDataSize()))
            return failure;

        out.flush();

        if (out.getStatus().failed())
            return failure;
    }

    // Only after a complete, flushed write does the new file take target's place; every earlier
    // failure returns before this call.
    return replacement.replaceTarget() ? juce::Result::ok() : failure;
}

juce::ValueTree loadTreeFromXmlFile (const juce::File& source, int maxBytes)
{
    // A show's tree is three levels deep and a sound map two.
    constexpr int maxDepth = 8;

    const auto text = readSafeXmlText (source, maxBytes, maxDepth);

    // An empty text, whatever readSafeXmlText's reason, gives an invalid tree without the parser
    // seeing anything.
    if (text.isEmpty())
        return {};

    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
        return {};

    return juce::ValueTree::fromXml (*root);
}
