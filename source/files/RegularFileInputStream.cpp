/*
 * Reads a plain file through the descriptor that platform::openRegularFile returns, fetching bytes
 * with pread at the stream's own position. The constructor records any failure in status, and open
 * returns nullptr for such a stream. The length is fixed at opening and bounds both read and
 * setPosition.
 */
#include "files/RegularFileInputStream.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::RegularFileInputStream (const juce::File& file)
    : descriptor (platform::openRegularFile (file.getFullPathName().toStdString()))
{
    if (descriptor < 0)
    {
        status = juce::Result::fail (errno == EINVAL ? juce::String ("not a plain file") : juce::String (std::strerror (errno)));
        return;
    }

    // The length is the one the file had when it was opened: a file that grows while it is read
    // ends where it ended then, one that shrinks ends early.
    struct stat info {};
    // When fstat fails the length stays 0, and the stream reads as empty.
    if (::fstat (descriptor, &info) == 0)
        totalLength = (juce::int64) info.st_size;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    auto stream = std::make_unique<RegularFileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}

int RegularFileInputStream::read (void* destination, int maxBytes)
{
    if (descriptor < 0 || maxBytes <= 0)
        return 0;

    // Never more than what is left before the fixed length: a length of 100, position 90 and
    // maxBytes 64 give 10.
    const auto wanted = (size_t) juce::jmin ((juce::int64) maxBytes, juce::jmax ((juce::int64) 0, totalLength - position));
    size_t done = 0;

    while (done < wanted)
    {
        const auto got = ::pread (descriptor, static_cast<char*> (destination) + done, wanted - done, (off_t) (position + (juce::int64) done));

        if (got < 0 && errno == EINTR)
            continue;

        // Zero (the file shrank) or an error ends the read with the bytes got so far.
        if (got <= 0)
            break;

        done += (size_t) got;
    }

    position += (juce::int64) done;
    return (int) done;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0 || newPosition < 0)
        return false;

    // A position past the end leaves the stream at the end and returns false: a length of 100 and
    // setPosition (150) give position 100.
    position = juce::jmin (newPosition, totalLength);
    return position == newPosition;
}
