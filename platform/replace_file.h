// Replacing the whole contents of a file so that a failed write, a crash or a kill leaves the old
// file whole and no temporary file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace velmora::platform {

// Writes `length` bytes as the new contents of `path`. The data go to an unnamed file in the
// target's folder (O_TMPFILE), which is synced, linked in under a temporary name
// ".NAME.XXXXXX" and renamed over the target; where the file system has no unnamed files a
// named temporary file of the same pattern is used. Temporary files of that pattern (and of the
// older "NAME.XXXXXX") left beside the target by an interrupted write are removed first. The
// file keeps the permissions of the file it replaces; a new one gets `newMode`. False when the
// file could not be written; the old contents are kept then. Any thread; two writers of the
// same path must not run at once.
bool ReplaceFileContents(const std::string& path, const void* data, size_t length,
                         mode_t newMode = 0644);

// True when `entry` (a name in the target's folder) is a temporary file of `name`'s pattern.
bool IsTemporaryOf(const std::string& entry, const std::string& name);

}  // namespace velmora::platform
