#pragma once

// SearchFolder: text folded as the search compares it, in any case.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// An ASCII byte in lower case; any other byte as it is.
inline unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Folds text as the search compares it: each character is lower-cased with the Unicode simple
// case mapping and then fully case-folded, the same in every locale. So "ΟΔΟΣ" and "οδος" fold
// alike (a final sigma, lower-cased alone, would stay apart from the other one), "ß" folds
// like "ss", and texts that are equal in lower case still fold alike. Bytes that are not valid
// UTF-8 are kept as they are. What each character folds to is remembered, so that a long text
// costs a look-up per character.
class SearchFolder {
public:
    // True when the text held bytes that are not UTF-8, kept as they are.
    bool append(std::string_view text, std::string& out);

private:
    // The folded form of one character of the Basic Multilingual Plane: at most three
    // characters of up to three bytes each.
    struct Folded {
        std::uint8_t size = kUnknown;
        char bytes[11];
    };
    static constexpr std::uint8_t kUnknown = 0xFF;
    static void fold_into(std::int32_t code_point, std::string& out);
    void append_known(std::int32_t code_point, std::string& out);

    std::vector<Folded> m_known;
};

// The text folded as the search compares it.
std::string fold_for_search(std::string_view text);

// The ASCII bytes that characters outside ASCII fold to ("ß" folds to "ss", the Kelvin sign to
// "k"); every byte when some character would fold to nothing. A needle of ASCII holding none
// of them is found in folded text only where the text holds it in ASCII, in any case.
std::bitset<128> ascii_folded_from_others();

} // namespace qm
