#include "core/record_file.h"

#include "core/private_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::record_file {
namespace {

// Closes a C stream when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string errno_text(int err) {
    return std::strerror(err);
}

// Owns a POSIX file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    explicit operator bool() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset(int fd) {
        close();
        m_fd = fd;
    }
    // 0, or -1 with errno set.
    int close() {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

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
            m_fd.reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              private_files::kFileMode));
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
    Descriptor m_fd;
};

// Writes every byte, through short writes and interruptions; false with errno set.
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

} // namespace

DecodeResult read_file(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {std::nullopt, "cannot open " + path + ": " + errno_text(errno)};

    // A regular file's size lets its content arrive in a single read.
    std::error_code size_error;
    const auto size = std::filesystem::file_size(path, size_error);
    const std::size_t hint = size_error ? 0 : static_cast<std::size_t>(size);
    // Left uninitialised: the reads fill it. One byte more than the size tells the end at once.
    std::size_t capacity = hint + 1;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (;;) {
        used += std::fread(bytes.get() + used, 1, capacity - used, file.get());
        if (used < capacity)
            break;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
        std::memcpy(larger.get(), bytes.get(), used);
        bytes = std::move(larger);
        capacity *= 2;
    }
    if (std::ferror(file.get()))
        return {std::nullopt, "cannot read " + path + ": " + errno_text(errno)};
    file.reset();
    return decode(std::string_view(bytes.get(), used));
}

bool write_file(const std::string& path, const RecordSet& records, std::string* error) {
    auto failed = [&](const std::string& what, int err) {
        if (error)
            *error = what + " " + path + ": " + errno_text(err);
        return false;
    };
    std::string bytes;
    try {
        bytes = encode(records);
    } catch (const std::length_error& e) {
        if (error)
            *error = e.what();
        return false;
    }

    const std::filesystem::path target = replaced_file(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A device or a pipe cannot be replaced by a rename; it takes the bytes directly.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        Descriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!fd)
            return failed("cannot open", errno);
        if (!write_all(fd.get(), bytes) || fd.close() != 0)
            return failed("cannot write", errno);
        return true;
    }

    Temporary temp(target);
    if (!temp.open())
        return failed("cannot open", errno);
    // The new file keeps the permissions of the one it replaces; a first one is the owner's
    // alone, whatever the umask.
    const bool replaces = exists && S_ISREG(existing.st_mode);
    ::fchmod(temp.fd(), replaces ? existing.st_mode & 07777 : private_files::kFileMode);
    if (!write_all(temp.fd(), bytes) || ::fsync(temp.fd()) != 0 || temp.close() != 0)
        return failed("cannot write", errno);
    if (std::rename(temp.path().c_str(), target.c_str()) != 0)
        return failed("cannot replace", errno);
    temp.keep();
    return true;
}

} // namespace qm::record_file
