/*
 * Exercises CRiffFile as a writer, which must fill in chunk sizes and pad bytes, and as a reader
 * that walks chunks and refuses framing reaching outside its parent or the file. Helpers in the
 * anonymous namespace build little-endian RIFF/WAVE images byte by byte. Tests write these images
 * into a TempFolder and compare files with fixtures::readFile. Write tests call open, writeHeader,
 * beginChunk or beginAdtlList, write, endChunk and close in that order. Read tests call readHeader
 * before any chunk lookup.
 */
#include "files/CRiffFile.h"

#include "RecordingFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Replaces any earlier content, so a loop can reuse one file name, as
// RefusesChunksOutsideParentOrFile does with bad.wav.
void writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
}

// A RIFF/WAVE file of the given chunks, each (id, payload), with pad bytes and the RIFF size.
Bytes riff (const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    // The four zero bytes are the RIFF size, patched once all chunks are in.
    Bytes out { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    for (auto& [id, payload] : chunks)
    {
        out.insert (out.end(), id.begin(), id.end());
        // A chunk header is the four identifier bytes and then the payload length, least
        // significant byte first. The length never counts the pad byte added below.
        const auto size = (std::uint32_t) payload.size();
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) (size >> (8 * i)));
        out.insert (out.end(), payload.begin(), payload.end());
        // An odd payload gets one zero byte so the next chunk starts on an even offset.
        if (size & 1)
            out.push_back (0);
    }
    // The RIFF size counts everything after its own eight bytes. For one "data" chunk of "1234"
    // that is 24 - 8 = 16, the size ResultCodesAndModes expects from readHeader.
    const auto size = (std::uint32_t) out.size() - 8;
    for (int i = 0; i < 4; ++i)
        out[4 + (size_t) i] = (std::uint8_t) (size >> (8 * i));
    return out;
}

// Little-endian, as RIFF stores every size.
Bytes u32 (std::uint32_t v)
{
    return { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) };
}

// Joins the parts in order, for hand-built files whose framing riff() would make correct.
Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

Bytes text (const std::string& s)
{
    return { s.begin(), s.end() };
}
}

TEST (RiffFile, OddChunkIsPaddedAndSizesArePatched)
{
    TempFolder temp;
    const auto file = temp["odd.wav"];

    CRiffFile riffFile;
    ASSERT_EQ (riffFile.open (file.getFullPathName(), "wb"), CFile::ok);
    ASSERT_EQ (riffFile.writeHeader(), CFile::ok);
    ASSERT_EQ (riffFile.beginChunk (CRiffFile::dataId), CFile::ok);
    ASSERT_EQ (riffFile.write (3, "abc"), CFile::ok);
    ASSERT_EQ (riffFile.endChunk(), CFile::ok);
    // Twelve header bytes, an eight-byte chunk header and three payload bytes end at offset 23.
    // The pad byte brings tell to 24, and the RIFF size is 24 - 8 = 16.
    EXPECT_EQ (riffFile.tell(), 24);
    ASSERT_EQ (riffFile.close(), CFile::ok);

    const Bytes expected { 'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E',
                           'd', 'a', 't', 'a', 3, 0, 0, 0, 'a', 'b', 'c', 0 };
    EXPECT_EQ (fixtures::readFile (file.getFullPathName().toStdString()), expected);
}

// The two files differ only in how they end. close patches the sizes of the chunks still open,
// while a CRiffFile left to its destructor keeps the zero sizes as they were written.
TEST (RiffFile, CloseEndsOpenChunksAndDestructorLeavesZeroSizes)
{
    TempFolder temp;
    {
        CRiffFile closed;
        ASSERT_EQ (closed.open (temp["closed.wav"].getFullPathName(), "wb"), CFile::ok);
        closed.writeHeader();
        closed.beginAdtlList();
        closed.beginChunk (CRiffFile::lablId);
        closed.write (4, "wxyz");
        ASSERT_EQ (closed.close(), CFile::ok);

        CRiffFile dropped;
        ASSERT_EQ (dropped.open (temp["dropped.wav"].getFullPathName(), "wb"), CFile::ok);
        dropped.writeHeader();
        dropped.beginChunk (CRiffFile::dataId);
        dropped.write (4, "wxyz");
    }

    // The file is 36 bytes in all, so the RIFF size is 36 - 8 = 28. The LIST size of 16 covers
    // "adtl", the labl header and its four payload bytes.
    EXPECT_EQ (fixtures::readFile (temp.path ("closed.wav")),
               concat ({ text ("RIFF"), u32 (28), text ("WAVELIST"), u32 (16), text ("adtllabl"), u32 (4), text ("wxyz") }));
    // The payload reaches the file, yet both sizes stay zero.
    EXPECT_EQ (fixtures::readFile (temp.path ("dropped.wav")),
               concat ({ text ("RIFF"), u32 (0), text ("WAVEdata"), u32 (0), text ("wxyz") }));
}

// Checks the CFile result codes per state. A never-opened file answers notOpen to I/O but ok to
// close. A file opened for reading answers wrongMode to writeHeader, and one opened for writing
// answers it to readHeader. Chunk calls answer noChunk while no chunk is current.
TEST (RiffFile, ResultCodesAndModes)
{
    TempFolder temp;
    const auto path = temp["f.wav"].getFullPathName();
    writeBytes (temp["f.wav"], riff ({ { "data", text ("1234") } }));

    CRiffFile closedFile;
    char buffer[16] {};
    EXPECT_EQ (closedFile.read (4, buffer), CFile::notOpen);
    EXPECT_EQ (closedFile.write (4, buffer), CFile::notOpen);
    EXPECT_EQ (closedFile.beginChunk (CRiffFile::dataId), CFile::notOpen);
    EXPECT_EQ (closedFile.close(), CFile::ok);
    // The folder "missing" does not exist, so even opening for reading fails with ioFailed.
    EXPECT_EQ (closedFile.open (temp["missing/x.wav"].getFullPathName(), "rb"), CFile::ioFailed);

    CRiffFile reader;
    ASSERT_EQ (reader.open (path, "rb"), CFile::ok);
    EXPECT_EQ (reader.writeHeader(), CFile::wrongMode);
    // No chunk has been found yet, so none is current.
    EXPECT_EQ (reader.seekInChunk (0), CFile::noChunk);
    juce::uint32 form = 0, size = 0;
    ASSERT_EQ (reader.readHeader (&form, &size), CFile::ok);
    EXPECT_EQ (form, CRiffFile::waveId);
    EXPECT_EQ (size, 16u);
    ASSERT_TRUE (reader.findChunk (CRiffFile::dataId, false));
    // The data chunk holds four bytes, so a read of five is past its end while four fits.
    EXPECT_EQ (reader.readInChunk (5, buffer), CFile::pastChunkEnd);
    EXPECT_EQ (reader.readInChunk (4, buffer), CFile::ok);
    // Offset 5 lies past the four-byte chunk, and the reader reports this as noChunk rather than
    // pastChunkEnd.
    EXPECT_EQ (reader.seekInChunk (5), CFile::noChunk);
    EXPECT_EQ (reader.seekInChunk (2), CFile::ok);
    // Offset 2 in the chunk is file offset 22 of 24, so only two of the eight bytes can be read.
    EXPECT_EQ (reader.read (8, buffer), CFile::ioFailed);   // short read at the end
    EXPECT_EQ (reader.close(), CFile::ok);
    EXPECT_EQ (fixtures::readFile (path.toStdString()), riff ({ { "data", text ("1234") } }));   // read mode writes nothing

    CRiffFile writer;
    ASSERT_EQ (writer.open (temp["w.wav"].getFullPathName(), "wb"), CFile::ok);
    EXPECT_EQ (writer.readHeader (nullptr, nullptr), CFile::wrongMode);

    // The file is long enough for a header, so "RIFX" in place of "RIFF" must give notRiff, not
    // ioFailed.
    writeBytes (temp["x.wav"], { 'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E' });
    CRiffFile notRiff;
    ASSERT_EQ (notRiff.open (temp["x.wav"].getFullPathName(), "rb"), CFile::ok);
    EXPECT_EQ (notRiff.readHeader (nullptr, nullptr), CFile::notRiff);

    // Six bytes are fewer than the twelve of a RIFF header, so the short read gives ioFailed.
    writeBytes (temp["short.wav"], { 'R', 'I', 'F', 'F', 4, 0 });
    CRiffFile shortFile;
    ASSERT_EQ (shortFile.open (temp["short.wav"].getFullPathName(), "rb"), CFile::ok);
    EXPECT_EQ (shortFile.readHeader (nullptr, nullptr), CFile::ioFailed);

    // A full disk shows at the latest when the buffered bytes are flushed by close.
    if (juce::File ("/dev/full").exists())
    {
        CRiffFile full;
        ASSERT_EQ (full.open ("/dev/full", "wb"), CFile::ok);
        full.writeHeader();
        full.beginChunk (CRiffFile::dataId);
        full.write (4, "abcd");
        EXPECT_NE (full.close(), CFile::ok);
    }

    // The expected isWriteMode answer for each mode string: "wb+" and "r+" count as not writing.
    // The result of open is not checked here; only isWriteMode is compared.
    const std::pair<const char*, bool> modes[] = { { "w", true }, { "w+", true }, { "wb", true },
                                                   { "rb", false }, { "wb+", false }, { "r+", false } };
    for (auto [mode, writes] : modes)
    {
        CRiffFile f;
        f.open (temp["mode.wav"].getFullPathName(), mode);
        EXPECT_EQ (f.isWriteMode(), writes) << mode;
    }
}

// Lays out an adtl LIST, an INFO LIST, fmt, an odd-sized data chunk and cue. This shows that
// findInfoList passes over a LIST of another type and that findChunk searches only forward unless
// asked to rescan.
TEST (RiffFile, FindChunkRescanAndInfoList)
{
    TempFolder temp;
    writeBytes (temp["f.wav"], riff ({ { "LIST", text ("adtlxx") },
                                       { "LIST", concat ({ text ("INFOICRD"), u32 (2), text ("ab") }) },
                                       { "fmt ", text ("0123456789abcdef") },
                                       { "data", text ("xyz") },
                                       { "cue ", u32 (0) } }));

    CRiffFile reader;
    ASSERT_EQ (reader.open (temp["f.wav"].getFullPathName(), "rb"), CFile::ok);
    ASSERT_EQ (reader.readHeader (nullptr, nullptr), CFile::ok);
    ASSERT_TRUE (reader.findInfoList());
    EXPECT_TRUE (reader.isList());
    // After findInfoList the position is the first byte of the list's data.
    EXPECT_EQ (reader.tell(), reader.getDataStart());
    // The INFO list's size is 4 + 4 + 4 + 2 = 14. Less its four type bytes that leaves 10 bytes,
    // so 10 fits and 11 does not.
    EXPECT_TRUE (reader.fitsInChunk (reader.tell(), 10));
    EXPECT_FALSE (reader.fitsInChunk (reader.tell(), 11));
    reader.endChunk();

    ASSERT_TRUE (reader.findChunk (CRiffFile::cueId, false));   // odd "data" skipped with its pad byte
    reader.endChunk();
    // fmt lies behind the current position, so a forward search misses it, and passing true
    // rescans.
    EXPECT_FALSE (reader.findChunk (CRiffFile::fmtId, false));
    ASSERT_TRUE (reader.findChunk (CRiffFile::fmtId, true));
    EXPECT_EQ (reader.getCurrentChunk()->size, 16u);
}

TEST (RiffFile, DataCutShortEndsAtTheEndOfTheFile)
{
    TempFolder temp;
    // The "data" chunk is appended after riff()'s output, so its claimed 1000 bytes are not
    // counted in the RIFF size. Only five bytes follow it.
    writeBytes (temp["cut.wav"], concat ({ riff ({ { "fmt ", text ("0123456789abcdef") } }), text ("data"), u32 (1000), text ("12345") }));

    CRiffFile reader;
    ASSERT_EQ (reader.open (temp["cut.wav"].getFullPathName(), "rb"), CFile::ok);
    ASSERT_EQ (reader.readHeader (nullptr, nullptr), CFile::ok);
    ASSERT_TRUE (reader.findChunk (CRiffFile::dataId, true));
    // The size is cut to the five bytes left before the end of the file.
    EXPECT_EQ (reader.getCurrentChunk()->size, 5u);
    // Six bytes, so the five read stay a zero-terminated string for the comparison.
    char bytes[6] {};
    EXPECT_EQ (reader.readInChunk (5, bytes), CFile::ok);
    EXPECT_EQ (juce::String (bytes), "12345");
}

// In the first three files a valid "data" chunk follows a bad chunk, and in the last the data
// chunk itself overruns. Every lookup must fail.
TEST (RiffFile, RefusesChunksOutsideParentOrFile)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };

    // For "size 0xFFFFFFF8", adding the eight header bytes gives 2^32, which wraps to 0 in 32
    // bits. For "size past the file", JUNK claims 100 bytes but only 12 follow. For the child, the
    // LIST has 10 bytes after "INFO", short of the 12 its data chunk needs.
    const Case cases[] = {
        { "punctuation in the identifier", riff ({ { "da!a", text ("1234") }, { "data", text ("12") } }) },
        { "size 0xFFFFFFF8", concat ({ riff ({}), text ("JUNK"), u32 (0xFFFFFFF8u), text ("data"), u32 (2), text ("12") }) },
        { "size past the file", concat ({ riff ({}), text ("JUNK"), u32 (100), text ("12"), text ("data"), u32 (2), text ("12") }) },
        { "child reaching past its parent", riff ({ { "LIST", concat ({ text ("INFO"), text ("data"), u32 (4), text ("ab") }) } }) },
    };

    TempFolder temp;
    for (auto& c : cases)
    {
        writeBytes (temp["bad.wav"], c.bytes);
        CRiffFile reader;
        ASSERT_EQ (reader.open (temp["bad.wav"].getFullPathName(), "rb"), CFile::ok);
        ASSERT_EQ (reader.readHeader (nullptr, nullptr), CFile::ok);
        // Only the child case must first enter the INFO list, and there it searches forward
        // without rescanning.
        if (juce::String (c.name).startsWith ("child"))
        {
            ASSERT_TRUE (reader.findInfoList());
            EXPECT_FALSE (reader.findChunk (CRiffFile::dataId, false)) << c.name;
        }
        else
        {
            EXPECT_FALSE (reader.findChunk (CRiffFile::dataId, true)) << c.name;
        }
    }
}
