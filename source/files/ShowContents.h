#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ShowData;

/** The show contents tree: an HVX_Show root holding the sound map (HVX_Map, one entry per sound
    key naming the archive member with that sound) and eight HVX_Bank nodes of eight HVX_Pad nodes
    each. Its XML text is also the format of the sounds-cache map. */

/** The HVX_Bank node of one bank (0-7), from a snapshot of the model: Bank_Name, then per pad
    Pad_Name, Pad_Play_Style, Pad_Colour, Pad_Jingle_Size and Pad_CRC, in that order. */
juce::ValueTree createBankTree (const ShowData& model, int bank);

/** A colour as the contents text holds it: lower-case hexadecimal, no prefix, no leading zeros. */
juce::String padColourText (juce::uint32 argb);

/** The colour of a Pad_Colour text: its hexadecimal digits (others skipped), the last eight
    counting. */
juce::uint32 padColourFromText (const juce::String& text);

/** Writes the tree's XML document (UTF-8 declaration, the framework's layout, CRLF line ends) into
    a temporary file beside target and then puts it in target's place. Fails with "Save failed to "
    and the target's path. */
juce::Result saveTreeAsXmlFile (const juce::File& target, const juce::ValueTree& tree);

/** The tree in an XML file; an invalid tree when the file is missing, unreadable, not XML, or
    not text the parser may safely be given (see readSafeXmlText: larger than maxBytes, not strict
    UTF-8, nested deeper than eight levels, or declaring anything). A show's contents are far
    below the default megabyte. */
juce::ValueTree loadTreeFromXmlFile (const juce::File& source, int maxBytes = 1 << 20);
