#pragma once

// MaskResult: what a rule of the SSN and phone fields leaves, and the key it was run for.

#include <string>

namespace qm {

// What a press rule needs to know of the key: only Backspace is treated apart. Other also
// stands for running a rule without any key.
enum class MaskKey { Other, Backspace };

// What a rule leaves: the new content and the flag it computed.
struct MaskResult {
    std::u32string content;
    bool flag = false;
    friend bool operator==(const MaskResult&, const MaskResult&) = default;
};

} // namespace qm
