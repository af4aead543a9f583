#include "files/SafeXmlText.h"

#include "files/RegularFileInputStream.h"

#include "device/StrictUtf8.h"

#include <cstring>

namespace
{
using Text = juce::String::CharPointerType;

// Moves past the first occurrence of end; false when there is none.
bool skipPast (Text& p, const char* end)
{
    const auto at = p.indexOf (juce::CharPointer_ASCII (end));

    if (at < 0)
        return false;

    p += at + (int) std::strlen (end);
    return true;
}

bool startsWith (Text p, const char* text)
{
    return p.compareUpTo (juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
}

// The characters of the parser's names (it takes other letters and digits too, which never
// appear in the files this program writes and are refused here).
bool isNameChar (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void skipSpace (Text& p)
{
    while (isSpace (*p))
        ++p;
}

bool skipName (Text& p)
{
    const auto start = p;

    while (isNameChar (*p))
        ++p;

    return p != start;
}

// After an "&": a predefined entity or a character reference of the length the parser reads
// (it reads unknown names as declared entities, and reads on past a quote in a malformed
// reference).
bool skipReference (Text& p)
{
    for (const auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        if (startsWith (p, entity))
        {
            p += (int) std::strlen (entity);
            return true;
        }
    }

    if (*p != '#')
        return false;

    ++p;
    const bool hex = (*p == 'x');
    if (hex)
        ++p;

    int digits = 0;

    for (; *p != ';'; ++p, ++digits)
        if (digits == (hex ? 6 : 7) || ! (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0
                                               : (*p >= '0' && *p <= '9')))
            return false;

    ++p;
    return digits > 0;
}

// After the "<" of a start tag: its name, attributes name="value" or name='value', and ">" or
// "/>". selfClosing tells which.
bool skipStartTag (Text& p, bool& selfClosing)
{
    skipSpace (p);

    if (! skipName (p))
        return false;

    for (;;)
    {
        skipSpace (p);

        if (*p == '>' || (*p == '/' && p[1] == '>'))
        {
            selfClosing = (*p == '/');
            p += selfClosing ? 2 : 1;
            return true;
        }

        if (! skipName (p))
            return false;

        skipSpace (p);
        if (*p != '=')
            return false;
        ++p;
        skipSpace (p);

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote; )
        {
            const auto c = p.getAndAdvance();

            if (c == 0 || (c == '&' && ! skipReference (p)))
                return false;
        }

        ++p;
    }
}
}

bool isSafeXmlText (const juce::String& text, int maxBytes, int maxDepth)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxBytes)
        return false;

    int depth = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '&')
        {
            if (! skipReference (p))
                return false;
        }
        else if (c == '<')
        {
            if (*p == '?')
            {
                // Inside an element, the parser goes round for ever on a processing instruction
                // that text follows; only the declaration and others before the root element pass.
                ++p;

                if (depth > 0 || ! skipPast (p, "?>"))
                    return false;
            }
            else if (*p == '!')
            {
                if (! startsWith (p, "!--"))
                    return false;

                p += 3;

                if (! skipPast (p, "-->"))
                    return false;
            }
            else if (*p == '/')
            {
                if (depth == 0 || ! skipPast (p, ">"))
                    return false;
                --depth;
            }
            else
            {
                bool selfClosing = false;

                if (++depth > maxDepth || ! skipStartTag (p, selfClosing))
                    return false;

                if (selfClosing)
                    --depth;
            }
        }
    }

    return true;
}

juce::String readSafeXmlText (juce::InputStream& in, int maxBytes, int maxDepth)
{
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);

    if (bytes.getSize() > (size_t) maxBytes || ! isStrictUtf8 (bytes.getData(), bytes.getSize()))
        return {};

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    return isSafeXmlText (text, maxBytes, maxDepth) ? text : juce::String();
}

juce::String readSafeXmlText (const juce::File& file, int maxBytes, int maxDepth)
{
    // A FIFO or device node in the file's place would be waited on or read for ever.
    const auto in = RegularFileInputStream::open (file);
    return in != nullptr ? readSafeXmlText (*in, maxBytes, maxDepth) : juce::String();
}
