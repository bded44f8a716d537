#include "core/codec/record_file.h"
#include "core/codec/record_file_input.h"

#include "core/system/errno_text.h"
#include "core/system/private_files.h"
#include "core/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::record_file {
namespace {

// How much of a file the reader reads at a time.
constexpr std::size_t kReadWindow = std::size_t{1} << 20;

// A file's bytes as the reader comes to them: a window of so many bytes, moved forward along the
// file and filled by reading, which grows only to hold a longer text. Nothing is read ahead
// of the reader by more than the window, so an input that is refused early is refused having
// read little of it.
class FileWindow final : public detail::InputWindow {
public:
    FileWindow(int fd, std::string path, std::size_t size, std::size_t window)
        : m_fd(fd), m_path(std::move(path)), m_size(size),
          m_window(std::max<std::size_t>(window, 1)) {}

    std::string_view from(std::size_t offset, std::size_t need) override {
        const std::size_t kept = m_start + m_bytes.size() - offset;
        if (kept < need) {
            // What the window holds from the offset on moves to its front, and the rest is read.
            const std::size_t wanted = std::min(std::max(need, m_window), m_size - offset);
            if (wanted <= m_window && m_bytes.capacity() > 4 * m_window) {
                // The window grew for a long text that is behind the reader now.
                PodArray<char> smaller;
                smaller.set_limit(m_bytes.limit());
                smaller.append(m_bytes.data() + (offset - m_start), kept);
                m_bytes = std::move(smaller);
            } else {
                if (kept > 0)
                    std::memmove(m_bytes.data(), m_bytes.data() + (offset - m_start), kept);
                m_bytes.truncate(kept);
            }
            m_start = offset;
            fill(wanted);
        }
        return {m_bytes.data() + (offset - m_start), m_start + m_bytes.size() - offset};
    }

    std::size_t bytes() const override { return m_bytes.capacity(); }
    void set_limit(GrowthLimit* limit) override { m_bytes.set_limit(limit); }

private:
    // Reads until the window holds `wanted` bytes or the file ends.
    void fill(std::size_t wanted) {
        const std::size_t had = m_bytes.size();
        char* at = m_bytes.extend(wanted - had) - had;
        std::size_t used = had;
        while (used < wanted) {
            const std::size_t chunk = std::min<std::size_t>(wanted - used, std::size_t{1} << 30);
            const ssize_t n = ::pread(m_fd, at + used, chunk, static_cast<off_t>(m_start + used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_bytes.truncate(used);
                throw detail::Unreadable{"cannot read " + m_path + ": " + errno_text(errno)};
            }
            if (n == 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        m_bytes.truncate(used);
    }

    int m_fd;
    std::string m_path;
    std::size_t m_size;
    // How much the window reads at a time.
    std::size_t m_window;
    // The window holds the file's bytes from m_start on.
    std::size_t m_start = 0;
    PodArray<char> m_bytes;
};

// Why a file of this kind cannot be read, or nothing for a regular file.
std::optional<std::string> refusal(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return "cannot read " + path + ": " + errno_text(EISDIR);
    if (!S_ISREG(st.st_mode))
        return std::string("not a regular file");
    return std::nullopt;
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
    return detail::read_rows(path, kReadWindow);
}

namespace detail {

RowsResult read_rows(const std::string& path, std::size_t window_bytes) {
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

    FileWindow window(fd.get(), path, static_cast<std::size_t>(st.st_size), window_bytes);
    return decode_rows(static_cast<std::size_t>(st.st_size), window);
}

} // namespace detail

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
