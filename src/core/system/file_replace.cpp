// The write-then-rename of private_files: a new file beside the target that takes its place
// only once it is complete, and the links that may be followed on the way to the target.

#include "core/system/private_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::private_files {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempPrefix = ".quillmere-";
constexpr std::string_view kTempSuffix = ".tmp";
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

fs::path folder_of(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Whether the system, protecting links in shared folders, follows this link: one of our own,
// one outside a sticky folder that anyone may write to, or one whose owner owns that folder.
// A link planted there by someone else could otherwise turn our write onto any file of ours.
bool may_follow(const fs::path& link, const struct stat& link_stat) {
    if (link_stat.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(folder_of(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || folder.st_uid == link_stat.st_uid;
}

// The file that writing to path replaces: a symbolic link stays a link and its target is
// replaced, even when that target does not exist yet. Nothing, with errno set, for a link that
// may not be followed (EACCES) and a chain of links too long (ELOOP).
std::optional<fs::path> replaced_file(const std::string& path) {
    fs::path file = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return file;
        if (hops == kMaxLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        if (!may_follow(file, st)) {
            errno = EACCES;
            return std::nullopt;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(file, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        file = link.is_absolute() ? link : folder_of(file) / link;
    }
}

// A temporary file's name for this process; `counter` makes it one no earlier call used.
std::string temp_name() {
    static std::atomic<unsigned> counter = 0;
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           std::string(kTempSuffix);
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that made a temporary file of that name, or 0 when the name is not one.
pid_t temp_owner(std::string_view name) {
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
        return 0;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !all_digits(name.substr(0, dash)) ||
        !all_digits(name.substr(dash + 1)))
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc() && end == name.data() + dash ? pid : 0;
}

// A new file in the target's folder for the target's next content, locked (flock) while this
// process holds it, so a leftover of it is known to be one once the lock is free. Where the
// file system allows, it has no name until place() gives it the target's; elsewhere it has a
// temporary name from the start. Its name, if it still has one, goes when it goes.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        m_fd.close();
        if (!m_name.empty())
            ::unlinkat(m_folder.get(), m_name.c_str(), 0);
    }

    // False with errno set when the folder takes no new file.
    bool open(const fs::path& folder) {
        m_folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder)
            return false;
        // An unnamed file is named through /proc (or a privilege few have); without /proc, the
        // file is named from the start.
        errno = EOPNOTSUPP;
        if (::access("/proc/self/fd", F_OK) == 0)
            m_fd.reset(::openat(m_folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode));
        // A file system without unnamed files, or an older system, refuses the flag.
        if (!m_fd && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        if (!m_fd && !open_named())
            return false;
        ::fchmod(m_fd.get(), kFileMode);
        ::flock(m_fd.get(), LOCK_EX | LOCK_NB);
        return true;
    }

    int fd() const { return m_fd.get(); }

    // Gives the complete file the name `target` of the folder, replacing what has it; false
    // with errno set.
    bool place(const std::string& target, bool exists) {
        if (m_name.empty()) {
            // A missing target is given the file's name at once; one that appeared meanwhile is
            // replaced like any other.
            if (!exists && link_unnamed(target))
                return true;
            if (errno != EEXIST && !exists)
                return false;
            if (!link_unnamed_as_temporary())
                return false;
        }
        if (::renameat(m_folder.get(), m_name.c_str(), m_folder.get(), target.c_str()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    bool open_named() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temp_name();
            m_fd.reset(::openat(m_folder.get(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
            if (m_fd) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Names the unnamed file; false with errno set (EEXIST when the name is taken).
    bool link_unnamed(const std::string& name) {
        if (::linkat(m_fd.get(), "", m_folder.get(), name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        // Linking by descriptor needs a privilege; the descriptor's entry in /proc does not.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
        return ::linkat(AT_FDCWD, self.c_str(), m_folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    }

    bool link_unnamed_as_temporary() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temp_name();
            if (link_unnamed(name)) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    UniqueFd m_folder;
    UniqueFd m_fd;
    std::string m_name;
};

// Removes the folder's entry `name` when it is a temporary file whose process has gone.
void remove_if_leftover(int folder, const std::string& name) {
    const pid_t pid = temp_owner(name);
    // A process that still runs, or runs under another user, may still be writing it.
    if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
        return;
    const UniqueFd file = open_own(folder, name, S_IFREG, O_RDONLY | O_NONBLOCK);
    if (!file)
        return;
    // Its writer held the lock while it lived, whatever process namespace it ran in.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    ::unlinkat(folder, name.c_str(), 0);
}

void remove_leftovers_in(int folder) {
    if (const auto names = entries_of(folder))
        for (const std::string& name : *names)
            remove_if_leftover(folder, name);
}

} // namespace

void remove_leftovers(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        remove_leftovers_in(fd.get());
}

bool replace_file(const std::string& path, const ContentWriter& write, std::string* error) {
    auto failed = [&](const std::string& what, const std::string& why) {
        if (error)
            *error = what + " " + path + ": " + why;
        return false;
    };
    const std::optional<fs::path> target = replaced_file(path);
    if (!target)
        return failed("cannot open", std::strerror(errno));
    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    // Only a regular file is replaced; a pipe is not even opened, since that would wait for a
    // reader.
    if (exists && S_ISDIR(existing.st_mode))
        return failed("cannot replace", std::strerror(EISDIR));
    if (exists && !S_ISREG(existing.st_mode))
        return failed("cannot replace", "not a regular file");

    const fs::path folder = folder_of(*target);
    remove_leftovers(folder.string());
    NewFile file;
    if (!file.open(folder))
        return failed("cannot open", std::strerror(errno));
    if (!write(file.fd()) || ::fsync(file.fd()) != 0)
        return failed("cannot write", std::strerror(errno));
    if (!file.place(target->filename().string(), exists))
        return failed("cannot replace", std::strerror(errno));
    // Private while it was written; in its place, it takes the permissions of the file it
    // replaced.
    if (exists)
        ::fchmod(file.fd(), existing.st_mode & 07777);
    return true;
}

bool replace_content(const std::string& path, std::string_view bytes, std::string* error) {
    return replace_file(
        path, [bytes](int fd) { return write_all(fd, bytes); }, error);
}

} // namespace qm::private_files
