#pragma once

// A stream that reads a file the user or the disk handed the program, opened only when it is a plain
// file: a FIFO, a device node or a folder in its place is refused at once instead of being waited on
// or read for ever (see platform::openRegularFile). Used wherever such a file is read.

#include <juce_core/juce_core.h>

#include <memory>

class RegularFileInputStream : public juce::InputStream
{
public:
    explicit RegularFileInputStream (const juce::File& file);
    ~RegularFileInputStream() override;

    /** The stream when file could be opened as a plain file, else nullptr. */
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    bool openedOk() const noexcept { return descriptor >= 0; }

    /** Why the file could not be opened, or ok. */
    const juce::Result& getStatus() const noexcept { return status; }

    juce::int64 getTotalLength() override { return totalLength; }
    int read (void* destination, int maxBytes) override;
    bool isExhausted() override { return position >= totalLength; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int descriptor = -1;
    juce::Result status = juce::Result::ok();
    juce::int64 totalLength = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
