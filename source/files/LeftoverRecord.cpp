#include "files/LeftoverRecord.h"

#include "files/SoundsCache.h"

#include <regex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const juce::String recordSuffix { ".record" };

juce::File recordsFolder()
{
    return getSoundsCacheFolder().getSiblingFile ("Leftovers");
}

fs::path toPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The folders of the system temporary folder that the program makes: a show's "temp_" and a
// random 32-bit number in hexadecimal, and mkdtemp's "factory-sounds-" and six characters.
bool isTemporaryFolderName (const std::string& name)
{
    static const std::regex form { "temp_[0-9a-f]{1,8}|factory-sounds-[A-Za-z0-9]{6}" };
    return std::regex_match (name, form);
}

// The framework's temporary files beside a target: "." + the target's name without its extension
// + "_temp" + a random 32-bit number in hexadecimal, a number after it when that name was taken
// ("_2" after a digit, "2" after a letter), then the target's extension.
bool isTemporaryFileName (const std::string& name)
{
    static const std::regex form { "\\.[^/]*_temp[0-9a-f]{1,8}(_?[0-9]{1,9})?(\\.[^./]*)?" };
    return std::regex_match (name, form);
}

// Whether no folder on the way to folder is a symbolic link: a deletion never goes through one.
bool isLinkFree (const fs::path& folder)
{
    std::error_code error;
    const auto resolved = fs::canonical (folder, error);
    return ! error && resolved == folder.lexically_normal();
}

// The folder names that a record may carry: the folder as reached without links.
fs::path linkFreeFolder (const fs::path& folder)
{
    std::error_code error;
    const auto resolved = fs::canonical (folder, error);
    return error ? folder : resolved;
}

// Deletes the temporary a record names when it is one of the program's; false when its folder
// cannot be reached now (on a card that is not in), so that the record is kept for a later start.
bool deleteTemporary (const juce::String& text)
{
    if (! juce::File::isAbsolutePath (text))
        return true;

    const auto path = toPath (juce::File (text));
    const auto name = path.filename().string();
    const auto folder = path.parent_path();

    struct stat folderInfo {};
    if (::stat (folder.c_str(), &folderInfo) != 0)
        return false;

    struct stat info {};
    if (! isLinkFree (folder) || ::lstat (path.c_str(), &info) != 0)
        return true;

    // A folder only where the program makes its folders; a file only under the name form of a
    // file beside its target. Links and anything else that is not a plain file stay.
    std::error_code error;
    if (S_ISDIR (info.st_mode) && isTemporaryFolderName (name)
        && folder == linkFreeFolder (toPath (juce::File::getSpecialLocation (juce::File::tempDirectory))))
        fs::remove_all (path, error);
    else if (S_ISREG (info.st_mode) && isTemporaryFileName (name))
        ::unlink (path.c_str());
    return true;
}

// The record's text, a path; empty when it is no plain file. Opened without waiting, so a record
// that was swapped for a pipe cannot hold the start.
juce::String readRecord (const fs::path& record)
{
    // A path, which never comes near this size.
    constexpr size_t maxBytes = 8192;

    const int fd = ::open (record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    std::string bytes (maxBytes, '\0');
    struct stat info {};
    ssize_t length = -1;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        length = ::read (fd, bytes.data(), maxBytes);

    ::close (fd);
    return length > 0 ? juce::String::fromUTF8 (bytes.data(), (int) length) : juce::String();
}
}

LeftoverRecord::LeftoverRecord (const juce::File& temporary)
{
    const auto folder = recordsFolder();

    if (! folder.createDirectory())
        return;

    for (int attempt = 0; attempt < 10 && ! hold.isHeld(); ++attempt)
    {
        record = folder.getChildFile (juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + recordSuffix);
        hold = platform::FileHold::createShared (record.getFullPathName().toStdString());
    }

    if (! hold.isHeld())
        return;

    // The sweep deletes nothing through a linked folder, so the record names the temporary as
    // reached without links.
    const auto path = linkFreeFolder (toPath (temporary.getParentDirectory())) / toPath (temporary).filename();
    juce::FileOutputStream out (record);
    out.writeText (juce::String (path.string()), false, false, nullptr);
}

LeftoverRecord::~LeftoverRecord()
{
    if (hold.isHeld() && ! kept)
        record.deleteFile();
}

void LeftoverRecord::sweepLeftovers()
{
    std::error_code error;

    for (fs::directory_iterator entry (toPath (recordsFolder()), error), end; ! error && entry != end; entry.increment (error))
    {
        const auto file = entry->path();

        if (file.extension() != recordSuffix.toStdString())
            continue;

        // Only the program makes records, and only plain files: anything else is removed unopened.
        struct stat info {};
        if (::lstat (file.c_str(), &info) != 0)
            continue;

        if (! S_ISREG (info.st_mode))
        {
            std::error_code ignored;
            fs::remove (file, ignored);
            continue;
        }

        const auto held = platform::FileHold::takeAlone (file);

        // A record that a running instance holds names a temporary still in use.
        if (! held.isHeld())
            continue;

        if (deleteTemporary (readRecord (file)))
            ::unlink (file.c_str());
    }
}
