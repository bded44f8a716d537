#include "core/record_file.h"
#include "core/record_file_objects.h"

#include "core/private_files.h"
#include "core/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <functional>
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

// A descriptor that takes the stream's bytes as they are made. The system is asked to start
// putting them on disk every few megabytes, so that the final sync has little left to wait for.
class FileSink {
public:
    explicit FileSink(int fd) : m_fd(fd) {}
    // errno tells why the bytes could not be written.
    struct Failed {};

    void operator()(std::string_view bytes) {
        if (!private_files::write_all(m_fd, bytes))
            throw Failed{};
        m_written += bytes.size();
        constexpr std::size_t kWritebackTurn = 8 * 1024 * 1024;
        if (m_written - m_synced >= kWritebackTurn) {
            ::sync_file_range(m_fd, static_cast<off_t>(m_synced),
                              static_cast<off_t>(m_written - m_synced), SYNC_FILE_RANGE_WRITE);
            m_synced = m_written;
        }
    }

private:
    int m_fd;
    std::size_t m_written = 0;
    std::size_t m_synced = 0;
};

template <typename Encode>
bool encode_and_write(const std::string& path, Encode encode_into, std::string* error) {
    std::string too_long;
    const bool written = private_files::replace_file(
        path,
        [&](int fd) {
            FileSink file(fd);
            try {
                encode_into(ByteSink(std::ref(file)));
            } catch (const FileSink::Failed&) {
                return false;
            } catch (const std::length_error& e) {
                too_long = e.what();
                errno = EFBIG;
                return false;
            }
            return true;
        },
        error);
    if (!written && !too_long.empty() && error)
        *error = too_long;
    return written;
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
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
        path, [&records](const ByteSink& sink) { encode_to(records, sink); }, error);
}

bool write_rows(const std::string& path, const RecordRows& rows, std::string* error) {
    return encode_and_write(
        path, [&rows](const ByteSink& sink) { encode_rows_to(rows, sink); }, error);
}

bool write_rows(const std::string& path, const RecordRows& rows, std::span<const std::size_t> which,
                std::string* error) {
    return encode_and_write(
        path, [&](const ByteSink& sink) { encode_rows_to(rows, which, sink); }, error);
}

} // namespace qm::record_file
