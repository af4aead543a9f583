#pragma once

#include <juce_core/juce_core.h>

/** The framework's XML parser recurses once per nested element and expands entities declared in a
    document type without limit, so a few kilobytes of hostile text can overflow the stack or fill
    the memory. Every XML text read from a file passes this one cheap look at the raw text first.

    Safe text is at most maxBytes of UTF-8, declares nothing ("<!" only opens comments: no
    DOCTYPE, ENTITY or CDATA), has processing instructions (the XML declaration) only before its
    root element, refers only to the five predefined entities and to character references, writes
    its tags as the parser reads them without fault, and nests its elements at most maxDepth
    deep. */
bool isSafeXmlText (const juce::String& text, int maxBytes, int maxDepth);

/** The text of an XML file, read no further than one byte past maxBytes: empty when the file is
    missing, unreadable, longer, not strict UTF-8 (isStrictUtf8: the text's names become
    juce::Strings), or its text is not safe (isSafeXmlText). */
juce::String readSafeXmlText (const juce::File& file, int maxBytes, int maxDepth);

/** The same for the text that a stream holds from where it stands. */
juce::String readSafeXmlText (juce::InputStream& in, int maxBytes, int maxDepth);
