#include "core/private_files.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::private_files {

bool create_file(const std::string& path) {
    // O_EXCL refuses any name that exists, a dangling link included.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return false;
    // The umask may have taken bits away; the mode is set outright on the new file.
    ::fchmod(fd, kFileMode);
    ::close(fd);
    return true;
}

bool make_folders(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path so_far;
    for (const fs::path& part : fs::path(path)) {
        so_far /= part;
        if (part.empty() || part == "/" || part == "." || part == "..")
            continue;
        if (::mkdir(so_far.c_str(), kFolderMode) == 0) {
            const int fd = ::open(so_far.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::fchmod(fd, kFolderMode);
                ::close(fd);
            }
            continue;
        }
        if (errno != EEXIST)
            return false;
        struct stat st {};
        if (::stat(so_far.c_str(), &st) != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

} // namespace qm::private_files
