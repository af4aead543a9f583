// Feeds arbitrary bytes to the RIFF chunk reader as a file and walks it as the application's
// readers do: every chunk it accepts must lie inside its parent (or the file), every walk must end,
// and no read may leave the current chunk.

#include "files/CRiffFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void checkCurrentChunk (const CRiffFile& file, juce::int64 limit)
{
    const auto* chunk = file.getCurrentChunk();
    check (chunk != nullptr);
    check (chunk->start >= 0 && chunk->end() <= limit && chunk->dataStart() <= chunk->paddedEnd());
}

// Reads what a chunk holds (at most 256 bytes), refuses to read past it, and seeks around its end.
void readChunk (CRiffFile& file)
{
    const auto chunk = *file.getCurrentChunk();
    const auto available = chunk.end() - file.tell();
    check (available >= 0);

    char buffer[256];
    check (file.readInChunk ((size_t) available + 1, buffer) == CFile::pastChunkEnd);
    check (file.readInChunk ((size_t) juce::jmin<juce::int64> (available, (juce::int64) sizeof (buffer)), buffer) == CFile::ok);

    for (auto offset : { (juce::int64) 0, (juce::int64) chunk.size / 2, (juce::int64) chunk.size,
                         (juce::int64) chunk.size + 9, (juce::int64) -1 })
        if (file.seekInChunk (offset) == CFile::ok)
            check (file.tell() >= chunk.dataStart() && file.tell() <= chunk.end() && file.fitsInChunk (file.tell(), 0));
}

// Walks the children of the current LIST chunk, the stream after its form type.
void walkChildren (CRiffFile& file, int depth)
{
    const auto limit = file.getCurrentChunk()->end();

    while (file.readChunkHeader())
    {
        checkCurrentChunk (file, limit);
        juce::uint32 form = 0;

        if (file.isList() && depth < 4 && file.readInChunk (4, &form) == CFile::ok)
            walkChildren (file, depth + 1);
        else
            readChunk (file);

        file.endChunk();
    }
}

void walkList (CRiffFile& file)
{
    juce::uint32 form = 0;

    if (file.readInChunk (4, &form) == CFile::ok)
        walkChildren (file, 1);
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const std::string path = []
    {
        static std::string name = "/tmp/vant-fuzz-riff-" + std::to_string (getpid()) + ".wav";
        std::atexit ([] { std::remove (name.c_str()); });
        return name;
    }();

    if (auto* out = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (data, 1, size, out);
        std::fclose (out);
    }

    CRiffFile file;
    if (file.open (path, "rb") != CFile::ok)
        return 0;

    juce::uint32 form = 0, riffSize = 0;
    if (file.readHeader (&form, &riffSize) != CFile::ok)
        return 0;

    const auto length = (juce::int64) size;

    // Every top-level chunk, with the LIST chunks opened.
    while (file.readChunkHeader())
    {
        checkCurrentChunk (file, length);

        if (file.isList())
            walkList (file);
        else
            readChunk (file);

        file.endChunk();
    }

    // The searches the recording reader and the download use, from the start and again.
    for (auto id : { CRiffFile::fmtId, CRiffFile::dataId, CRiffFile::cueId, CRiffFile::listId })
    {
        file.seek (12);
        if (file.findChunk (id, false))
        {
            checkCurrentChunk (file, length);
            check (file.getCurrentChunk()->id == id);
            readChunk (file);
            file.endChunk();
            check (file.findChunk (id, true));
            file.endChunk();
        }
    }

    file.seek (12);
    while (file.findInfoList())
    {
        checkCurrentChunk (file, length);
        walkChildren (file, 1);
        file.endChunk();
    }

    return 0;
}
