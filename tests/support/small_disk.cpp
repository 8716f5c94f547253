/*
 * Mounts a tmpfs over a directory for an object's lifetime, and fills a file on it until writes
 * fail.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace testsupport {

TmpfsMount::TmpfsMount(std::string path, const char* options) : path(std::move(path)) {
    mounted = ::mount("tmpfs", this->path.c_str(), "tmpfs", 0, options) == 0;
    error = mounted ? 0 : errno;
}

TmpfsMount::~TmpfsMount() {
    // MNT_DETACH unmounts lazily, so this works even while files on it are open.
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
}

bool fillUp(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(64 * 1024, 'f');
    ssize_t n;
    do {
        n = ::write(fd, block.data(), block.size());
    } while (n > 0);
    // errno is read once write stops returning a positive count, and only ENOSPC counts as full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

}  // namespace testsupport
