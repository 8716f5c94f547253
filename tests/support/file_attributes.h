// Inode attributes that stop even root from changing a file (what
// "chattr +i" and "chattr +a" set), for tests of failing writes and deletes.
#pragma once

#include <string>

namespace testsupport {

// Sets or clears the immutable attribute; false where the file system or
// the process's privileges do not allow it.
bool setImmutable(const std::string& path, bool on);

// Sets or clears the append-only attribute; false likewise.
bool setAppendOnly(const std::string& path, bool on);

}  // namespace testsupport
