#pragma once

// The sample-record seeder: makes sure employees 2 to 502 exist, generated from two word lists.

#include "core/store/database.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace qm {

// A fresh store object for each insert, or nullptr when the store cannot be opened.
using StoreFactory = std::function<std::unique_ptr<Database>()>;

inline constexpr std::int64_t kFirstSampleId = 2;
inline constexpr std::int64_t kLastSampleId = 502;
inline constexpr std::string_view kNamesFile = "names.txt";
inline constexpr std::string_view kPositionsFile = "positions.txt";

// Reads a text file one line at a time from its start. A line keeps its break, read as one
// line feed whether the file has LF, CRLF or a lone CR; a line read past the end is empty.
class WordList {
public:
    explicit WordList(const std::filesystem::path& path);
    bool is_open() const { return m_file.is_open(); }
    std::string next_line();

private:
    std::ifstream m_file;
};

// The text without white space at either end (Unicode white space and the ASCII separators).
std::string strip(std::string_view text);

// Prints "querydata" with `source_unit`, then for each identifier 2 to 502 generates a record
// and inserts it with its identifier, each through its own store object; existing rows stay.
// When a word list cannot be opened it prints which one and generates nothing. Returns whether
// every record was handed to the store.
bool create_rand_records(const std::filesystem::path& resource_folder,
                         const StoreFactory& open_store, std::string_view source_unit,
                         std::mt19937& random);
// The same with a generator seeded afresh from the system's random source.
bool create_rand_records(const std::filesystem::path& resource_folder,
                         const StoreFactory& open_store, std::string_view source_unit);

} // namespace qm
