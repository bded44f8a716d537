#include "core/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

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
    auto failed = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    std::string bytes;
    try {
        bytes = encode(records);
    } catch (const std::length_error& e) {
        return failed(e.what());
    }
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return failed("cannot open " + path + ": " + errno_text(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return failed("cannot write " + path + ": " + errno_text(errno));
    if (std::fclose(file.release()) != 0)
        return failed("cannot write " + path + ": " + errno_text(errno));
    return true;
}

} // namespace qm::record_file
