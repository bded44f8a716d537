#pragma once

// ImportCount: how far the saving of an import has come.

#include <cstddef>
#include <string>

namespace qm {

// How many records of an import were saved so far, of how many, and how many failed.
struct ImportCount {
    std::size_t total = 0;
    std::size_t done = 0;
    std::size_t stored = 0;
    std::size_t failed = 0;

    // "Saved 3 of 5 Records", with ", 2 failed" after it when any failed.
    std::string summary() const;
};

} // namespace qm
