/*
 * Reads and writes RIFF files on top of CFile by keeping a stack of open chunks. For writing,
 * writeHeader lays down the header with a zero size, beginChunk pushes a chunk with a zero size
 * field, endChunk pops it and patches its size, and close ends whatever is still open and then
 * patches the RIFF size. For reading, readHeader checks the start of the file, readChunkHeader
 * pushes only chunks that lie inside their parent, and pass, findChunk and findInfoList skip
 * unwanted siblings through endChunk. Results are CFile codes, and a sequence of steps reports its
 * first failure.
 */
#include "files/CRiffFile.h"

namespace
{
constexpr juce::int64 maxSizeField = 0xFFFFFFFFLL;

// Lets later steps such as ending chunks and closing still run, while the earliest error code is
// the one returned.
int firstFailure (int current, int next)
{
    return current != CFile::ok ? current : next;
}
}

int CRiffFile::close()
{
    int result = ok;

    // headerOk is set by writeHeader or readHeader, so only a file whose header was written here
    // gets its sizes patched.
    if (headerOk && isWriteMode() && isOpen())
    {
        // endChunk pops the chunk even when it fails, so this loop always empties the stack.
        while (! chunks.empty())
            result = firstFailure (result, endChunk());

        const auto length = tell();
        // The RIFF size counts everything after its first 8 bytes: a 1000-byte file gets 992.
        if (length > 8)
        {
            if (length - 8 > maxSizeField)
                result = firstFailure (result, writeFailed);
            else
            {
                int patch = seek (4);
                if (patch == ok)
                    patch = writeUInt32 ((juce::uint32) (length - 8));
                result = firstFailure (result, patch);
            }
        }
    }

    chunks.clear();
    headerOk = false;
    return firstFailure (result, CFile::close());
}

int CRiffFile::writeHeader()
{
    if (! isWriteMode())
        return wrongMode;

    int result = seek (0);
    if (result == ok) result = writeUInt32 (riffId);
    if (result == ok) result = writeUInt32 (0);
    if (result == ok) result = writeUInt32 (waveId);

    // A failed header leaves headerOk false, so close will not patch sizes into a file without a
    // valid header.
    headerOk = result == ok;
    return result;
}

int CRiffFile::readHeader (juce::uint32* formType, juce::uint32* size)
{
    // It is cleared first so that any early return leaves it false.
    headerOk = false;
    if (isWriteMode())
        return wrongMode;

    juce::uint32 id = 0, riffSize = 0;
    int result = seek (0);
    if (result == ok)
        result = readIdAndSize (&id, &riffSize);
    if (result != ok)
        return result;
    if (id != riffId)
        return notRiff;

    if (size != nullptr)
        *size = riffSize;

    juce::uint32 form = 0;
    result = read (4, &form);
    if (result != ok)
        return result;

    if (formType != nullptr)
        *formType = juce::ByteOrder::swapIfBigEndian (form);

    headerOk = true;
    return ok;
}

int CRiffFile::beginChunk (juce::uint32 id)
{
    if (! isOpen())
        return notOpen;

    // The start is recorded before writing, because endChunk derives the size as tell() - start -
    // 8 and patches the field at start + 4.
    const auto position = tell();
    int result = writeUInt32 (id);
    if (result == ok)
        result = writeUInt32 (0);
    if (result != ok)
        return result;

    chunks.push_back ({ position, id, 0 });
    return ok;
}

int CRiffFile::beginAdtlList()
{
    int result = beginChunk (listId);
    // The form type is written inside the LIST chunk, so it is counted in that chunk's size.
    if (result == ok)
        result = writeUInt32 (adtlId);
    return result;
}

int CRiffFile::endChunk()
{
    if (chunks.empty())
        return ok;

    auto chunk = chunks.back();
    chunks.pop_back();

    int result = ok;
    if (isWriteMode())
    {
        // For a chunk at 12 that ends with tell() at 35, the size is 15. A pad byte goes at 35,
        // the field at 16 gets 15 (the pad is not counted), and the stream moves to paddedEnd,
        // which is 36.
        const auto size = tell() - chunk.start - 8;
        if (size < 0 || size > maxSizeField)
            return writeFailed;

        chunk.size = (juce::uint32) size;
        if ((size & 1) != 0)
        {
            const char pad = 0;
            result = write (1, &pad);
        }
        if (result == ok) result = seek (chunk.start + 4);
        if (result == ok) result = writeUInt32 (chunk.size);
    }

    // In read mode this skips the rest of the chunk and its pad byte.
    return firstFailure (result, seek (chunk.paddedEnd()));
}

bool CRiffFile::readChunkHeader()
{
    if (! isOpen())
        return false;

    const auto position = tell();
    juce::uint32 id = 0, size = 0;
    if (readIdAndSize (&id, &size) != ok || ! isValidFourCC (id))
        return false;

    Chunk chunk { position, id, size };

    // The chunk must end inside its parent, or inside the file at the top level. One exception: a
    // recording cut short (a card pulled while recording, a copy broken off) leaves its "data" chunk
    // claiming more than the file holds, and is read as ending at the end of the file.
    const auto limit = chunks.empty() ? getLength() : chunks.back().end();
    // For a 1000-byte file with "data" at 36 claiming 4000 bytes, the size becomes 1000 - 44 =
    // 956.
    if (chunks.empty() && id == dataId && ! isWriteMode() && limit >= chunk.dataStart() && chunk.end() > limit)
        chunk.size = (juce::uint32) (limit - chunk.dataStart());

    // getLength gives -1 when the length is unknown. A LIST needs at least 4 bytes for its form
    // type.
    if (limit < 0 || chunk.end() > limit || (chunk.isList() && size < 4))
        return false;

    chunks.push_back (chunk);
    return true;
}

bool CRiffFile::pass (juce::uint32 id)
{
    // Each skipped chunk moves the stream at least 8 bytes forward, and a header outside the
    // parent stops the loop, so the search ends.
    while (readChunkHeader())
    {
        if (chunks.back().id == id)
            return true;

        endChunk();
    }
    return false;
}

bool CRiffFile::findChunk (juce::uint32 id, bool rescan)
{
    if (pass (id))
        return true;

    // 12 is the first byte after the RIFF header.
    if (! rescan || seek (chunks.empty() ? 12 : chunks.back().dataStart()) != ok)
        return false;

    return pass (id);
}

bool CRiffFile::findInfoList()
{
    while (findChunk (listId, false))
    {
        juce::uint32 form = 0;
        // When the LIST is not INFO, endChunk skips the rest of it.
        if (readInChunk (4, &form) == ok && juce::ByteOrder::swapIfBigEndian (form) == infoId)
            return true;

        endChunk();
    }
    return false;
}

int CRiffFile::readInChunk (size_t numBytes, void* destination)
{
    if (! chunks.empty() && tell() + (juce::int64) numBytes > chunks.back().end())
        return pastChunkEnd;

    return read (numBytes, destination);
}

int CRiffFile::seekInChunk (juce::int64 offset)
{
    // An offset equal to the data size is allowed and lands on the chunk's end.
    if (chunks.empty() || offset < 0 || chunks.back().dataStart() + offset > chunks.back().end())
        return noChunk;

    return seek (chunks.back().dataStart() + offset);
}

bool CRiffFile::fitsInChunk (juce::int64 position, juce::int64 numBytes) const
{
    return chunks.empty() || (numBytes >= 0 && position + numBytes <= chunks.back().end());
}

bool CRiffFile::isValidFourCC (juce::uint32 id) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        // The bytes are taken low first, in the same order fourCC builds them.
        const auto c = (char) ((id >> (8 * i)) & 0xFF);
        if (! (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

int CRiffFile::readIdAndSize (juce::uint32* id, juce::uint32* size)
{
    juce::uint32 values[2] {};
    const int result = read (sizeof (values), values);
    if (result != ok)
        return result;

    *id = juce::ByteOrder::swapIfBigEndian (values[0]);
    *size = juce::ByteOrder::swapIfBigEndian (values[1]);
    return ok;
}

int CRiffFile::writeUInt16 (juce::uint16 value)
{
    const auto le = juce::ByteOrder::swapIfBigEndian (value);
    return write (sizeof (le), &le);
}

int CRiffFile::writeUInt32 (juce::uint32 value)
{
    const auto le = juce::ByteOrder::swapIfBigEndian (value);
    return write (sizeof (le), &le);
}

juce::int64 CRiffFile::getDataStart() const noexcept
{
    return chunks.empty() ? 0 : chunks.back().dataStart();
}

bool CRiffFile::isList() const noexcept
{
    return ! chunks.empty() && chunks.back().isList();
}
