#include "records_streams.h"

#include "core/system/errno_text.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::tools {
namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// A record file is binary, and its texts would reach a terminal as they are, controls included.
const std::string kTerminal = " is a terminal; a record file is read from a file or a pipe";
const std::string kTerminalOut = " is a terminal; a record file goes to a file or a pipe";

// A pipe or a device opened as a stream; null with errno set.
FilePtr open_stream(const std::string& path, int flags, const char* mode) {
    const int fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return FilePtr(f);
}

// Whether a name stands for something that is neither a file nor a folder: a pipe, a device.
bool names_a_stream(const struct stat& st) {
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

record_file::RowsResult unreadable(std::string reason) {
    return {std::nullopt, std::move(reason), 0};
}

// The stream read to its end, then decoded. Memory never written takes no room, so the buffer
// is made for the limit at once and only what arrives is paged in; the byte beyond the limit
// tells a stream at the limit from a longer one.
record_file::RowsResult read_stream(std::FILE* in, const std::string& name) {
    if (::isatty(::fileno(in)))
        return unreadable(name + kTerminal);
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<char[]>(kStreamLimit + 1);
    } catch (const std::bad_alloc&) {
        return unreadable("there is not enough memory to read " + name);
    }
    const std::size_t size = std::fread(buffer.get(), 1, kStreamLimit + 1, in);
    if (std::ferror(in))
        return unreadable("cannot read " + name + ": " + errno_text(errno));
    if (size > kStreamLimit)
        return unreadable(name + " holds more than " + std::to_string(kStreamLimit >> 20) +
                          " MiB; save it to a file and dump that");
    return record_file::decode_rows(std::string_view(buffer.get(), size));
}

// Writes all of the bytes and flushes them; false with the reason in error.
bool put(std::FILE* out, std::string_view bytes, const std::string& name, std::string& error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0)
        return true;
    error = "cannot write to " + name + ": " + errno_text(errno);
    return false;
}

} // namespace

record_file::RowsResult read_records(const std::string& file) {
    if (file == "-")
        return read_stream(stdin, "standard input");
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !names_a_stream(st))
        return record_file::read_rows(file);
    const FilePtr in = open_stream(file, O_RDONLY, "r");
    if (!in)
        return unreadable("cannot open " + file + ": " + errno_text(errno));
    return read_stream(in.get(), file);
}

RecordTarget::RecordTarget(const std::string& file) : m_file(file) {
    struct stat named {};
    struct stat out {};
    const bool exists = file != "-" && ::stat(file.c_str(), &named) == 0;
    // A name of standard output itself takes the bytes there, as `-` does: written over by a
    // rename, the file a shell opened for `>>` would lose what it held, and a pipe's name
    // cannot be renamed over at all.
    const bool is_stdout = exists && ::fstat(STDOUT_FILENO, &out) == 0 &&
                           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
    if (file == "-" || is_stdout)
        m_kind = Kind::standard_output;
    else if (exists && names_a_stream(named))
        m_kind = Kind::stream;
    if (m_kind == Kind::standard_output && ::isatty(STDOUT_FILENO))
        m_refusal = "standard output" + kTerminalOut;
}

bool RecordTarget::write(const RecordSet& records, std::string& error) const {
    if (m_kind == Kind::file)
        return record_file::write_file(m_file, records, &error);
    return write_stream(records, error);
}

bool RecordTarget::write_stream(const RecordSet& records, std::string& error) const {
    std::string bytes;
    try {
        bytes = record_file::encode(records);
    } catch (const std::length_error& e) {
        error = e.what();
        return false;
    }
    if (m_kind == Kind::standard_output)
        return put(stdout, bytes, "standard output", error);
    FilePtr out = open_stream(m_file, O_WRONLY, "w");
    if (!out) {
        error = "cannot open " + m_file + ": " + errno_text(errno);
        return false;
    }
    if (::isatty(::fileno(out.get()))) {
        error = m_file + kTerminalOut;
        return false;
    }
    if (!put(out.get(), bytes, m_file, error))
        return false;
    if (std::fclose(out.release()) != 0) {
        error = "cannot write to " + m_file + ": " + errno_text(errno);
        return false;
    }
    return true;
}

} // namespace qm::tools
