#pragma once

// The mounted volumes on which a recording card can appear, and case-blind lookups in them, since
// the card's file system does not tell upper from lower case.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
/** One mounted volume other than the system root. */
struct Volume
{
    std::filesystem::path root;   // the folder where the volume is mounted
    std::string label;            // the mount folder's name
    bool readOnly = false;
    std::string id;               // the device number of the volume, in decimal
};

/** The folders named in VANT_VOLUMES (colon-separated) when it is set, else the removable mounts
    under /media, /run/media and /mnt; in ascending order of their roots. The system root is never
    listed, nor a folder that does not exist. */
std::vector<Volume> mountedVolumes();

/** The entry of folder whose name equals name without regard to ASCII case (an exact match first). */
std::optional<std::filesystem::path> findChildIgnoringCase (const std::filesystem::path& folder,
                                                            const std::string& name);

/** The regular files directly in folder whose extension equals extension (for example ".wav")
    without regard to ASCII case, in ascending order of their paths. */
std::vector<std::filesystem::path> filesWithExtensionIgnoringCase (const std::filesystem::path& folder,
                                                                   const std::string& extension);
}
