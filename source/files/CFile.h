#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

/** A thin wrapper of a C runtime stream that reports every outcome as a small integer code.
    Positions are 64-bit. */
class CFile
{
public:
    /** Result codes shared with CRiffFile. */
    enum Result
    {
        ok = 0,
        pastChunkEnd = 2,   // a read would pass the end of the current chunk
        noChunk = 3,        // no current chunk, or a seek offset outside it
        notOpen = 4,
        ioFailed = 7,       // open, close, seek or read failed (also a short read)
        wrongMode = 10,     // the operation does not fit the open mode
        notRiff = 19,       // the file does not begin with "RIFF"
        writeFailed = 20    // a write failed or was short
    };

    CFile() = default;
    virtual ~CFile();

    /** Opens path with a C runtime mode ("rb", "wb", ...). A stream still open is closed first. A
        mode that only reads ("r", "rb") opens nothing but a plain file, and never waits. */
    virtual int open (const juce::String& path, const juce::String& mode);

    /** Flushes and closes; 0 when nothing was open. */
    virtual int close();

    int read (size_t numBytes, void* destination);
    int write (size_t numBytes, const void* source);
    int seek (juce::int64 position);
    juce::int64 tell() const;

    /** The length of the file on disk (buffered writes not counted), -1 when not open or unknown. */
    juce::int64 getLength() const;

    bool isOpen() const noexcept { return handle != nullptr; }

    /** Only the exact modes "w", "w+" and "wb" write; every other mode counts as reading. */
    bool isWriteMode() const noexcept;

    const std::string& getPath() const noexcept { return path; }

protected:
    std::string path;
    std::string mode;
    std::FILE* handle = nullptr;

private:
    std::FILE* openForReading() const;

    JUCE_DECLARE_NON_COPYABLE (CFile)
};
