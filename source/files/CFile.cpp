#include "files/CFile.h"

#include "platform/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A C runtime mode that only reads: it begins with "r" and has no "+".
bool isReadOnlyMode (const std::string& mode)
{
    return ! mode.empty() && mode.front() == 'r' && mode.find ('+') == std::string::npos;
}
}

CFile::~CFile()
{
    if (handle != nullptr)
        std::fclose (handle);
}

int CFile::open (const juce::String& newPath, const juce::String& newMode)
{
    // Reopening would otherwise lose the previous stream and its descriptor.
    if (handle != nullptr)
        close();

    path = newPath.toStdString();
    mode = newMode.toStdString();
    handle = isReadOnlyMode (mode) ? openForReading() : std::fopen (path.c_str(), mode.c_str());
    return handle != nullptr ? ok : ioFailed;
}

std::FILE* CFile::openForReading() const
{
    // What is read may come from a card or from the user: a FIFO or a device node in the place of
    // a file would block the open, or the first read, for ever. Only a plain file is opened.
    const int fd = platform::openRegularFile (path);
    if (fd < 0)
        return nullptr;

    auto* stream = ::fdopen (fd, mode.c_str());
    if (stream == nullptr)
        ::close (fd);
    return stream;
}

int CFile::close()
{
    if (handle == nullptr)
        return ok;

    const bool flushed = std::fflush (handle) == 0;
    const bool closed = std::fclose (handle) == 0;
    handle = nullptr;
    return flushed && closed ? ok : ioFailed;
}

int CFile::read (size_t numBytes, void* destination)
{
    if (handle == nullptr)
        return notOpen;

    return std::fread (destination, 1, numBytes, handle) == numBytes ? ok : ioFailed;
}

int CFile::write (size_t numBytes, const void* source)
{
    if (handle == nullptr)
        return notOpen;

    return std::fwrite (source, 1, numBytes, handle) == numBytes ? ok : writeFailed;
}

int CFile::seek (juce::int64 position)
{
    if (handle == nullptr)
        return notOpen;

    if (position < 0)
        return ioFailed;

    return fseeko (handle, (off_t) position, SEEK_SET) == 0 ? ok : ioFailed;
}

juce::int64 CFile::tell() const
{
    if (handle == nullptr)
        return 0;

    const auto position = ftello (handle);
    return position < 0 ? 0 : (juce::int64) position;
}

juce::int64 CFile::getLength() const
{
    if (handle == nullptr)
        return -1;

    struct stat info {};
    if (fstat (fileno (handle), &info) != 0)
        return -1;
    return (juce::int64) info.st_size;
}

bool CFile::isWriteMode() const noexcept
{
    return mode == "w" || mode == "w+" || mode == "wb";
}
