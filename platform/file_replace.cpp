/*
 * Reads and writes whole files with POSIX calls and reports failure by return value. A writer
 * calls makeFolders first, since replaceFile opens its temporary file in the target's own folder.
 * The temporary name holds the process id, so two processes writing the same path do not share it.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int makeFolders(const std::string& folder)
{
    if (folder.empty())
        return 0;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 1 : 0;
    // Parents come first, by recursion: for "a/b" this makes "a", then "a/b". A slash at position
    // 0 is the root, which needs no making.
    std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!makeFolders(folder.substr(0, slash)))
            return 0;
    }
    if (::mkdir(folder.c_str(), 0700) == 0)
        return 1;
    // EEXIST is success if a folder is there now: another process made it meanwhile, or the path
    // ended in a slash and the recursion made it.
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int replaceFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    bool ok = true;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs after a failed write too; its own error also stops the
    // rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // errno keeps the reason of the failed step for the caller.
        int reason = errno;
        ::unlink(temporary.c_str());
        errno = reason;
    }
    return ok ? 1 : 0;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, bool* missing)
{
    if (missing)
        *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent is not a folder, so the file cannot exist.
        if (missing)
            *missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

bool folderWritable(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace platform
