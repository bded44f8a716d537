#include "core/record_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qm::record_file {

std::string encode(const RecordSet&) {
    return {};
}

DecodeResult decode(std::string_view) {
    return {std::nullopt, "the reader is not built yet"};
}

DecodeResult read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {std::nullopt, "cannot open " + path + ": " + std::strerror(errno)};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes);
}

bool write_file(const std::string& path, const RecordSet& records, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = encode(records);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out)
        out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace qm::record_file
