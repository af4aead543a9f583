/*
 * Lists mounted volumes, either from a colon-separated VANT_VOLUMES list or from /proc/self/mounts
 * entries strictly below /media, /run/media or /mnt. Each candidate goes through describe, which
 * drops non-directories and file system roots and fills in a label, a read-only state and a
 * device:mount id. The list is then sorted by root and its duplicates removed. The two folder
 * helpers look up entries by name or by extension without regard to ASCII case.
 */
#include "platform/Volumes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform
{
namespace fs = std::filesystem;

namespace
{
// Only ASCII letters change, so the bytes of non-ASCII UTF-8 names still compare exactly.
std::string lowerAscii (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return text;
}

// /proc/self/mounts writes space, tab, newline and backslash in paths as three-digit octal escapes.
std::string unescapeMountField (const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // Example: a mount at "/media/My Disk" is listed as "/media/My\040Disk", and 040 octal is
        // 32, a space. A backslash without three digits after it is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()
            && std::isdigit ((unsigned char) field[i + 1]) && std::isdigit ((unsigned char) field[i + 2])
            && std::isdigit ((unsigned char) field[i + 3]))
        {
            out += (char) (((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        }
        else
        {
            out += field[i];
        }
    }
    return out;
}

// True only for paths strictly below prefix: "/mnt/usb" counts for "/mnt", while "/mnt" itself and
// "/mntx" do not.
bool isUnder (const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0
           && path[prefix.size()] == '/';
}

// Gives nothing for a missing or non-directory path, or for one that resolves to a root such as
// "/", which has no name to show.
std::optional<Volume> describe (const fs::path& root, bool mountedReadOnly)
{
    std::error_code error;
    if (! fs::is_directory (root, error))
        return std::nullopt;

    const auto canonical = fs::weakly_canonical (root, error);
    if (error || canonical == canonical.root_path())
        return std::nullopt;

    Volume volume;
    volume.root = root;
    // The label is the last component of the resolved path, so a symbolic link shows its target's
    // name.
    volume.label = canonical.filename().string();

    struct statvfs fsInfo {};
    // Either the mount options or the file system's own flag can make the volume read-only; if
    // statvfs fails, only the mount options count.
    volume.readOnly = mountedReadOnly || (statvfs (root.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY) != 0);

    struct statx info {};
    // If statx fails, the id stays empty. The major number fills the high 32 bits and the minor
    // the low ones (8:1 gives 34359738369). The mount id tells bind mounts of one device apart and
    // is 0 when the kernel does not report it.
    if (::statx (AT_FDCWD, root.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &info) == 0)
    {
        const auto device = ((unsigned long long) info.stx_dev_major << 32) | info.stx_dev_minor;
        const auto mount = (info.stx_mask & STATX_MNT_ID) != 0 ? (unsigned long long) info.stx_mnt_id : 0ULL;
        volume.id = std::to_string (device) + ":" + std::to_string (mount);
    }

    return volume;
}

std::vector<Volume> volumesFromEnvironment (const std::string& list)
{
    std::vector<Volume> volumes;
    std::stringstream stream (list);
    std::string item;
    // Empty items, such as those from "::" or a trailing colon, are skipped.
    while (std::getline (stream, item, ':'))
        if (! item.empty())
            if (auto volume = describe (item, false))
                volumes.push_back (*volume);
    return volumes;
}

std::vector<Volume> removableMounts()
{
    std::vector<Volume> volumes;
    std::ifstream mounts ("/proc/self/mounts");
    std::string line;
    while (std::getline (mounts, line))
    {
        std::istringstream fields (line);
        std::string device, mountPoint, type, options;
        // Lines with fewer than four fields are skipped.
        if (! (fields >> device >> mountPoint >> type >> options))
            continue;

        mountPoint = unescapeMountField (mountPoint);
        if (! (isUnder (mountPoint, "/media") || isUnder (mountPoint, "/run/media") || isUnder (mountPoint, "/mnt")))
            continue;

        // A comma is added at each end so that "ro" matches only as a whole option, including as
        // the first or last option, and never inside a longer option name.
        const bool readOnly = ("," + options + ",").find (",ro,") != std::string::npos;
        if (auto volume = describe (mountPoint, readOnly))
            volumes.push_back (*volume);
    }
    return volumes;
}
}

std::vector<Volume> mountedVolumes()
{
    const char* list = std::getenv ("VANT_VOLUMES");
    // When VANT_VOLUMES is set, it replaces the mount scan entirely; set but empty, it gives no
    // volumes.
    auto volumes = list != nullptr ? volumesFromEnvironment (list) : removableMounts();

    // std::unique removes only adjacent duplicates, so the sort has to come first.
    std::sort (volumes.begin(), volumes.end(), [] (const Volume& a, const Volume& b) { return a.root < b.root; });
    volumes.erase (std::unique (volumes.begin(), volumes.end(),
                                [] (const Volume& a, const Volume& b) { return a.root == b.root; }),
                   volumes.end());
    return volumes;
}

// An exact match wins. Otherwise the lexicographically smallest case-insensitive match is chosen,
// so the result does not depend on directory order. A read error ends the scan and returns
// whatever was found up to that point.
std::optional<fs::path> findChildIgnoringCase (const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (fs::exists (folder / name, error))
        return folder / name;

    const auto wanted = lowerAscii (name);
    std::optional<fs::path> found;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const auto candidate = it->path();
        if (lowerAscii (candidate.filename().string()) == wanted && (! found || candidate < *found))
            found = candidate;
    }
    return found;
}

std::vector<StampedFile> filesWithExtensionIgnoringCase (const fs::path& folder, const std::string& extension)
{
    std::vector<StampedFile> files;
    const auto wanted = lowerAscii (extension);

    // The folder is opened once so that fstatat can resolve each name relative to it.
    const int folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return files;

    DIR* entries = ::fdopendir (folderFd);
    if (entries == nullptr)
    {
        ::close (folderFd);
        return files;
    }

    // Each name is looked at relative to the open folder: no walk down the whole path per file.
    // stat neither opens nor waits on what it looks at, a FIFO or a device node included.
    while (const auto* entry = ::readdir (entries))
    {
        // Links and entries of unknown type get through this test because only the stat below,
        // which follows links, can tell whether they are regular files.
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;

        // The extension as the file system library takes it: from the last dot, unless the name
        // begins there.
        const std::string name (entry->d_name);
        const auto dot = name.rfind ('.');
        // Example: "TAKE.WAV" gives ".wav" after lowering; ".wav" on its own is a name that starts
        // with its dot and has no extension. The wanted extension must include its dot to match.
        if (dot == std::string::npos || dot == 0 || lowerAscii (name.substr (dot)) != wanted)
            continue;

        struct stat info {};
        if (::fstatat (folderFd, name.c_str(), &info, 0) != 0 || ! S_ISREG (info.st_mode))
            continue;

        FileStamp stamp;
        stamp.size = (long long) info.st_size;
        // Seconds and nanoseconds are combined into one count, which tells apart two writes within
        // the same second.
        stamp.modifiedNanoseconds = (long long) info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        stamp.inode = (unsigned long long) info.st_ino;
        files.push_back ({ folder / name, stamp });
    }

    ::closedir (entries);

    // Sorted by path so that the order does not depend on readdir.
    std::sort (files.begin(), files.end(), [] (const StampedFile& a, const StampedFile& b) { return a.path < b.path; });
    return files;
}
}
