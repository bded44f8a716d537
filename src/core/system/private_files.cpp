/*
 * Creates, fills and reads files and folders through POSIX calls, with modes set apart from the
 * umask. New files come from one exclusive open, and both loops over read and write resume after
 * EINTR and short counts. Checks on an existing file are made on the open descriptor, so they hold
 * for the very file that is read. Most failures come back as false, nothing or an empty
 * descriptor.
 */
#include "core/system/private_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::private_files {

namespace {

// A new file under that name with kFileMode; O_EXCL refuses any name that exists, a dangling
// link included.
UniqueFd open_new(const std::string& path) {
    UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    // The umask may have taken bits away; the mode is set outright on the new file.
    if (fd)
        ::fchmod(fd.get(), kFileMode);
    return fd;
}

// Reads up to `size` bytes; how many were read, or nothing with errno set.
std::optional<std::size_t> read_up_to(int fd, char* out, std::size_t size) {
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, out + used, size - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    // Less than `size` here means the end of the file, since short reads are continued;
    // read_regular_file relies on it.
    return used;
}

} // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write only the rest is sent: 4 of 10 bytes written leaves 6 for the next
        // round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool create_file(const std::string& path) {
    return static_cast<bool>(open_new(path));
}

bool write_new_file(const std::string& path, std::string_view bytes) {
    UniqueFd fd = open_new(path);
    // Closing is part of the result because some file systems report a failed write only then.
    return fd && write_all(fd.get(), bytes) && fd.close() == 0;
}

bool make_folders(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path so_far;
    // "/a/b" is walked as "/", "/a", "/a/b", so each parent exists before its child is made.
    for (const fs::path& part : fs::path(path)) {
        so_far /= part;
        if (part.empty() || part == "/" || part == "." || part == "..")
            continue;
        if (::mkdir(so_far.c_str(), kFolderMode) == 0) {
            // The mode is set through a descriptor opened with O_NOFOLLOW, so a link put in the
            // folder's place is not followed.
            const int fd = ::open(so_far.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::fchmod(fd, kFolderMode);
                ::close(fd);
            }
            continue;
        }
        if (errno != EEXIST)
            return false;
        // stat follows links, so a link to a folder counts as that folder.
        struct stat st {};
        if (::stat(so_far.c_str(), &st) != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) {
            // A successful stat sets no errno, so the reason is given here.
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes,
                                             std::string* error) {
    auto failed = [&](std::string why) -> std::optional<std::string> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
    // Without O_NONBLOCK, opening a pipe waits until something opens its other end.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return failed(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return failed(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes)
        return failed(too_large);
    // Read to its end, however it has grown since it was measured; one byte past the limit
    // tells a file that is too large.
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        // With a limit of 100000 the rounds ask for 65536 and then 34465 bytes: a file of exactly
        // 100000 comes up one short and ends the loop, one more byte passes the limit. `used`
        // never exceeds the limit here, so at least one byte is asked for.
        const std::size_t wanted = std::min<std::size_t>(64 * 1024, max_bytes + 1 - used);
        bytes.resize(used + wanted);
        const auto got = read_up_to(fd.get(), bytes.data() + used, wanted);
        if (!got)
            return failed(std::strerror(errno));
        used += *got;
        if (used > max_bytes)
            return failed(too_large);
        if (*got < wanted)
            break;
    }
    bytes.resize(used);
    return bytes;
}

UniqueFd open_own(int folder, const std::string& name, mode_t kind, int flags, struct stat* seen) {
    struct stat listed {};
    // Looked at before opening, since opening a pipe or device can itself wait or have effects.
    if (::fstatat(folder, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 ||
        (listed.st_mode & S_IFMT) != kind || listed.st_uid != ::geteuid())
        return UniqueFd();
    UniqueFd fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    // Device and inode together identify a file, so a different pair means the name was changed
    // between the two calls.
    if (!fd || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != listed.st_dev ||
        opened.st_ino != listed.st_ino)
        return UniqueFd();
    if (seen)
        *seen = opened;
    return fd;
}

std::optional<std::vector<std::string>> entries_of(int folder) {
    // Opening "." gives the listing its own read position and leaves `folder` open for the caller.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(listing);
    // Once fdopendir succeeds, closedir closes the descriptor; only on failure is it still ours to
    // close.
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace qm::private_files
