// A small file system for full-disk tests: a tmpfs mounted over a directory
// (root only), and a way to fill it.
#pragma once

#include <string>

namespace testsupport {

// A tmpfs mounted over `path` for the object's lifetime; `mounted` tells
// whether the mount worked, `error` why not.
class TmpfsMount {
public:
    TmpfsMount(std::string path, const char* options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted;
    int error;

private:
    std::string path;
};

// Writes into `path` until the file system has no room left; true once it
// reported that it is full.
bool fillUp(const std::string& path);

}  // namespace testsupport
