#include "core/private_files.h"

#include "core/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::private_files {

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

// The file that writing to path changes: a symbolic link stays a link and its target is
// replaced, even when that target does not exist yet.
std::filesystem::path replaced_file(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file = path;
    std::error_code ec;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
        const fs::path link = fs::read_symlink(file, ec);
        if (ec)
            break;
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return file;
}

// A new file beside the target, removed again unless keep() is called once it has taken the
// target's place.
class Temporary {
public:
    explicit Temporary(const std::filesystem::path& target) : m_folder(target.parent_path()) {
        if (m_folder.empty())
            m_folder = ".";
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        m_fd.close();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    // Creates a name no other file has; false with errno set when the folder takes none.
    bool open() {
        static std::atomic<unsigned> counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                m_folder / (".quillmere-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter++) + ".tmp");
            m_fd.reset(
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
            if (m_fd) {
                m_path = candidate;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    int fd() const { return m_fd.get(); }
    int close() { return m_fd.close(); }
    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_path.clear(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    UniqueFd m_fd;
};

} // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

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

bool replace_content(const std::string& path, std::string_view bytes, std::string* error) {
    return replace_content_with(
        path, [bytes](int fd) { return write_all(fd, bytes); }, error);
}

bool replace_content_with(const std::string& path, const ContentWriter& write, std::string* error) {
    auto failed = [&](const std::string& what, int err) {
        if (error)
            *error = what + " " + path + ": " + errno_text(err);
        return false;
    };

    const std::filesystem::path target = replaced_file(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A device or a pipe cannot be replaced by a rename; it takes the bytes directly.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        UniqueFd fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!fd)
            return failed("cannot open", errno);
        if (!write(fd.get()) || fd.close() != 0)
            return failed("cannot write", errno);
        return true;
    }

    Temporary temp(target);
    if (!temp.open())
        return failed("cannot open", errno);
    // The new file keeps the permissions of the one it replaces; a first one is the owner's
    // alone, whatever the umask.
    const bool replaces = exists && S_ISREG(existing.st_mode);
    ::fchmod(temp.fd(), replaces ? existing.st_mode & 07777 : kFileMode);
    if (!write(temp.fd()) || ::fsync(temp.fd()) != 0 || temp.close() != 0)
        return failed("cannot write", errno);
    if (std::rename(temp.path().c_str(), target.c_str()) != 0)
        return failed("cannot replace", errno);
    temp.keep();
    return true;
}

} // namespace qm::private_files
