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

    /** The volume's identity: its device number and the id of its mount, "device:mount" in decimal.
        A card put in the place of another, at the same folder, comes with a new mount (a card reader
        gives both cards the same device number). */
    std::string id;
};

/** What a look at a file tells of its content without reading it. A file whose stamp is unchanged
    is taken to hold what it held; writing, growing or replacing it changes the stamp. */
struct FileStamp
{
    long long size = 0;
    long long modifiedNanoseconds = 0;
    unsigned long long inode = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return size == other.size && modifiedNanoseconds == other.modifiedNanoseconds && inode == other.inode;
    }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

/** A file of a listing, with its stamp. */
struct StampedFile
{
    std::filesystem::path path;
    FileStamp stamp;
};

/** The folders named in VANT_VOLUMES (colon-separated) when it is set, else the removable mounts
    under /media, /run/media and /mnt; in ascending order of their roots. The system root is never
    listed, nor a folder that does not exist. */
std::vector<Volume> mountedVolumes();

/** The entry of folder whose name equals name without regard to ASCII case (an exact match first). */
std::optional<std::filesystem::path> findChildIgnoringCase (const std::filesystem::path& folder,
                                                            const std::string& name);

/** The regular files directly in folder (links followed) whose extension equals extension (for
    example ".wav") without regard to ASCII case, with their stamps, in ascending order of their
    paths. One stat of each such file, made through the open folder. */
std::vector<StampedFile> filesWithExtensionIgnoringCase (const std::filesystem::path& folder,
                                                         const std::string& extension);
}
