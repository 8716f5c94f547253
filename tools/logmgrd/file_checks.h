// The few file-system questions logmgrd asks before and after start-up.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/tools/paths.h"

namespace logmgrd {

using logmgr::platform::joinPath;
using logmgr::platform::tools::absolutePath;
using logmgr::platform::tools::isDirectory;
using logmgr::platform::tools::isWritableDirectory;
using logmgr::platform::tools::isWritableFile;

// The directory part of a path ("." when it has none; a root is its own).
std::string parentOf(const std::string& path);

// Creates the directory with every missing parent, as mkdir -p does. False,
// with the reason in `error`, when it cannot.
bool makeDirectories(const std::string& path, std::string& error);

}  // namespace logmgrd
