#pragma once

// Holding a file while a run uses it, so that the start-up clean-up of another run leaves it alone:
// the desktop kept such files open without delete sharing. Holds are advisory locks (flock) on an
// open descriptor, so they end with the process, however it ends.

#include <filesystem>

namespace platform
{
class FileHold
{
public:
    /** No hold. */
    FileHold() = default;
    ~FileHold();

    FileHold (FileHold&& other) noexcept;
    FileHold& operator= (FileHold&& other) noexcept;
    FileHold (const FileHold&) = delete;
    FileHold& operator= (const FileHold&) = delete;

    /** Makes the file, which must not exist yet (mode 0600), and holds it shared: any number of
        runs may hold a file so, and while one does, no run can take it alone. No hold when the file
        could not be made. */
    static FileHold createShared (const std::filesystem::path& path);

    /** Holds an existing plain file alone, without waiting: no hold when some run holds it, when it
        is no plain file (a FIFO, a device) or when it cannot be opened. */
    static FileHold takeAlone (const std::filesystem::path& path);

    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    explicit FileHold (int openDescriptor) noexcept : descriptor (openDescriptor) {}

    int descriptor = -1;
};
}
