#include "platform/Volumes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform
{
namespace fs = std::filesystem;

namespace
{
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

bool isUnder (const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0
           && path[prefix.size()] == '/';
}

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
    volume.label = canonical.filename().string();

    struct statvfs fsInfo {};
    volume.readOnly = mountedReadOnly || (statvfs (root.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY) != 0);

    struct stat info {};
    if (stat (root.c_str(), &info) == 0)
        volume.id = std::to_string ((unsigned long long) info.st_dev);

    return volume;
}

std::vector<Volume> volumesFromEnvironment (const std::string& list)
{
    std::vector<Volume> volumes;
    std::stringstream stream (list);
    std::string item;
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
        if (! (fields >> device >> mountPoint >> type >> options))
            continue;

        mountPoint = unescapeMountField (mountPoint);
        if (! (isUnder (mountPoint, "/media") || isUnder (mountPoint, "/run/media") || isUnder (mountPoint, "/mnt")))
            continue;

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
    auto volumes = list != nullptr ? volumesFromEnvironment (list) : removableMounts();

    std::sort (volumes.begin(), volumes.end(), [] (const Volume& a, const Volume& b) { return a.root < b.root; });
    volumes.erase (std::unique (volumes.begin(), volumes.end(),
                                [] (const Volume& a, const Volume& b) { return a.root == b.root; }),
                   volumes.end());
    return volumes;
}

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

std::vector<fs::path> filesWithExtensionIgnoringCase (const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> files;
    const auto wanted = lowerAscii (extension);
    std::error_code error;
    for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        std::error_code typeError;
        if (it->is_regular_file (typeError) && lowerAscii (it->path().extension().string()) == wanted)
            files.push_back (it->path());
    }
    std::sort (files.begin(), files.end());
    return files;
}
}
