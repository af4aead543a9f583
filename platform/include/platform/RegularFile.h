#pragma once

// Opening a file that is to be read only when it is a plain file. A FIFO or a device node put where
// a file is expected would block the open, or the first read, for ever; a folder or a socket is no
// file to read. The open never waits, and the test is made on what was opened rather than on the
// name, so nothing swapped in between a look at the name and the open gets through. Links are
// followed: a link to a plain file is that file.

#include <cstddef>
#include <optional>
#include <string>

namespace platform
{
/** A descriptor open for reading (close-on-exec, reads blocking as usual) when path leads to a plain
    file; -1 otherwise, with errno telling why (EISDIR for a folder, EINVAL for anything else that is
    no plain file). */
int openRegularFile (const std::string& path);

/** The file's first maxBytes bytes (all of it when it is shorter), read only when path leads to a
    plain file (openRegularFile); nothing when it does not, or when a read fails. */
std::optional<std::string> readRegularFile (const std::string& path, std::size_t maxBytes);
}
