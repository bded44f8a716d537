#include "core/record_file.h"
#include "core/record_file_objects.h"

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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::record_file {
namespace {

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

// Memory for a file's bytes, mapped apart from the heap so that the part already decoded can
// be given back to the system while the rest is read.
class InputBuffer {
public:
    explicit InputBuffer(std::size_t size) : m_size(size) {
        if (size == 0)
            return;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(p);
    }
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;
    ~InputBuffer() {
        if (m_data)
            ::munmap(m_data, m_size);
    }

    char* data() { return m_data; }
    // The whole pages before `offset` are not needed any more.
    void release_before(std::size_t offset) {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t end = offset / page * page;
        if (end > m_released) {
            ::madvise(m_data + m_released, end - m_released, MADV_DONTNEED);
            m_released = end;
        }
    }

private:
    char* m_data = nullptr;
    std::size_t m_size;
    std::size_t m_released = 0;
};

// Why a file of this kind cannot be read, or nothing for a regular file.
std::optional<std::string> refusal(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return "cannot read " + path + ": " + errno_text(EISDIR);
    if (!S_ISREG(st.st_mode))
        return std::string("not a regular file");
    return std::nullopt;
}

// Reads up to `size` bytes; gives how many were read, or nullopt with errno set.
std::optional<std::size_t> read_up_to(int fd, char* out, std::size_t size) {
    std::size_t used = 0;
    while (used < size) {
        const std::size_t chunk = std::min<std::size_t>(size - used, std::size_t{1} << 30);
        const ssize_t n = ::read(fd, out + used, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    return used;
}

bool write_bytes(const std::string& path, const std::string& bytes, std::string* error);

template <typename Encode>
bool encode_and_write(const std::string& path, Encode encode_them, std::string* error) {
    std::string bytes;
    try {
        bytes = encode_them();
    } catch (const std::length_error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return write_bytes(path, bytes, error);
}

} // namespace

RowsResult read_rows(const std::string& path) {
    // A pipe or a device is refused before it is opened, and opened without waiting, in case it
    // took a pipe's place in between; the kind is checked again on what was opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {std::nullopt, "cannot open " + path + ": " + errno_text(errno)};
    if (auto why = refusal(path, st))
        return {std::nullopt, std::move(*why)};
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return {std::nullopt, "cannot open " + path + ": " + errno_text(errno)};
    if (::fstat(fd.get(), &st) != 0)
        return {std::nullopt, "cannot read " + path + ": " + errno_text(errno)};
    if (auto why = refusal(path, st))
        return {std::nullopt, std::move(*why)};

    try {
        const auto size = static_cast<std::size_t>(st.st_size);
        InputBuffer buffer(size);
        const auto used = read_up_to(fd.get(), buffer.data(), size);
        if (!used)
            return {std::nullopt, "cannot read " + path + ": " + errno_text(errno)};
        fd.close();
        const std::function<void(std::size_t)> release = [&buffer](std::size_t offset) {
            buffer.release_before(offset);
        };
        return detail::decode_rows(std::string_view(buffer.data(), *used), &release);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "there is not enough memory to read the file"};
    }
}

DecodeResult read_file(const std::string& path) {
    return detail::to_record_set(read_rows(path));
}

bool write_file(const std::string& path, const RecordSet& records, std::string* error) {
    return encode_and_write(
        path, [&records] { return encode(records); }, error);
}

bool write_rows(const std::string& path, const RecordRows& rows, std::string* error) {
    return encode_and_write(
        path, [&rows] { return encode_rows(rows); }, error);
}

bool write_rows(const std::string& path, const RecordRows& rows, std::span<const std::size_t> which,
                std::string* error) {
    return encode_and_write(
        path, [&] { return encode_rows(rows, which); }, error);
}

namespace {

bool write_bytes(const std::string& path, const std::string& bytes, std::string* error) {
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

} // namespace
} // namespace qm::record_file
