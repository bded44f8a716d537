/*
 * Folds UTF-8 text so that texts differing only in case compare equal. append splits the text into
 * ASCII runs, lowered in bulk, and single characters, which go through a table when they fit in 16
 * bits and straight to fold_into otherwise. The table belongs to the SearchFolder, so one folder
 * kept over many texts folds each such character once. ascii_folded_from_others runs the same
 * folding over characters that case changes.
 */
#include "core/search/search_folder.h"

#include "core/text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// ASCII text lowered, eight bytes at a time: a byte from 'A' to 'Z' gains 0x20.
void append_ascii_lowered(std::string_view ascii, std::string& out) {
    const std::size_t at = out.size();
    out.append(ascii);
    char* p = out.data() + at;
    std::size_t i = 0;
    for (; ascii.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // Needs every byte below 0x80, so that no sum carries into the next byte. The first sum
        // sets a byte's top bit from 'A' on (0x41 + 0x3F = 0x80), the second from '[' on (0x5B +
        // 0x25 = 0x80), which leaves the bit for 'A' to 'Z' alone. Shifted right by two it is
        // 0x20, turning 0x41 into 0x61.
        const std::uint64_t upper = (word + 0x3F3F3F3F3F3F3F3FULL) &
                                    ~(word + 0x2525252525252525ULL) & 0x8080808080808080ULL;
        word |= upper >> 2;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < ascii.size(); ++i)
        p[i] = static_cast<char>(ascii_lower(static_cast<unsigned char>(p[i])));
}

} // namespace

void SearchFolder::fold_into(std::int32_t code_point, std::string& out) {
    UChar lower[U16_MAX_LENGTH];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(lower, length, u_tolower(code_point));
    // Full case folding gives at most three characters for one.
    UChar folded[3 * U16_MAX_LENGTH];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t units =
        u_strFoldCase(folded, 3 * U16_MAX_LENGTH, lower, length, U_FOLD_CASE_DEFAULT, &status);
    // If ICU reports a failure, the lower-case form is written instead, so the character is not
    // lost.
    const UChar* from = U_SUCCESS(status) ? folded : lower;
    const std::int32_t count = U_SUCCESS(status) ? units : length;
    for (std::int32_t i = 0; i < count;) {
        UChar32 c = 0;
        U16_NEXT_UNSAFE(from, i, c);
        char encoded[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(encoded, n, c);
        out.append(encoded, static_cast<std::size_t>(n));
    }
}

// The code point indexes the table, so it must lie between 0 and 0xFFFF. The table is made at the
// first such character; a folder that meets only ASCII never allocates it.
void SearchFolder::append_known(std::int32_t code_point, std::string& out) {
    if (m_known.empty())
        m_known.resize(0x10000);
    Folded& known = m_known[static_cast<std::size_t>(code_point)];
    // Real sizes are nine bytes at most, so 0xFF can mark an entry not folded yet.
    if (known.size == kUnknown) {
        std::string folded;
        fold_into(code_point, folded);
        known.size = static_cast<std::uint8_t>(folded.size());
        std::memcpy(known.bytes, folded.data(), folded.size());
    }
    out.append(known.bytes, known.size);
}

bool SearchFolder::append(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    bool kept_broken = false;
    std::size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            std::size_t end = i + 1;
            while (end < length && bytes[end] < 0x80)
                ++end;
            append_ascii_lowered(text.substr(i, end - i), out);
            i = end;
            continue;
        }
        // Two bytes hold most letters outside ASCII; the rest are decoded as ICU reads them.
        Utf8Step step;
        // Lead bytes C0 and C1 could only begin overlong forms, so they are left to utf8_step. C3
        // 9F gives (0x03 << 6) | 0x1F = 0xDF, "ß", which is appended as "ss".
        if (bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < length && (bytes[i + 1] & 0xC0) == 0x80)
            step = {((bytes[i] & 0x1F) << 6) | (bytes[i + 1] & 0x3F), 2};
        else
            step = utf8_step(text, i);
        if (step.code_point < 0) {
            out.append(text.substr(i, step.length));
            kept_broken = true;
        } else if (step.code_point > 0xFFFF) {
            fold_into(step.code_point, out);
        } else {
            append_known(step.code_point, out);
        }
        i += step.length;
    }
    return kept_broken;
}

std::string fold_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    SearchFolder().append(text, out);
    return out;
}

std::bitset<128> ascii_folded_from_others() {
    std::bitset<128> bytes;
    // A character that no case mapping changes folds to itself. (The properties of lower-casing
    // and of folding alone look at a character's decomposition, which "ǰ" keeps as it is.)
    SearchFolder folder;
    std::string folded;
    for (const UProperty changes : {UCHAR_CHANGES_WHEN_CASEMAPPED, UCHAR_CHANGES_WHEN_LOWERCASED,
                                    UCHAR_CHANGES_WHEN_CASEFOLDED}) {
        UErrorCode status = U_ZERO_ERROR;
        const USet* set = u_getBinaryPropertySet(changes, &status);
        // Setting all the bits errs on the slow side: a bit too many only makes the index search
        // its folded texts as well, while a missing one would lose matches.
        if (U_FAILURE(status))
            return bytes.set();
        for (std::int32_t item = 0; item < uset_getItemCount(set); ++item) {
            UChar32 first = 0;
            UChar32 last = 0;
            status = U_ZERO_ERROR;
            // Nonzero means a string item or an error; only ranges of code points go on.
            if (uset_getItem(set, item, &first, &last, nullptr, 0, &status) != 0)
                continue;
            // Starts past ASCII, since 'A' folding to 'a' would otherwise mark every letter.
            for (UChar32 c = std::max<UChar32>(first, 0x80); c <= last; ++c) {
                char encoded[U8_MAX_LENGTH];
                std::int32_t n = 0;
                U8_APPEND_UNSAFE(encoded, n, c);
                folded.clear();
                folder.append(std::string_view(encoded, static_cast<std::size_t>(n)), folded);
                if (folded.empty())
                    return bytes.set();
                for (char b : folded)
                    if (static_cast<unsigned char>(b) < 0x80)
                        bytes.set(static_cast<unsigned char>(b));
            }
        }
    }
    return bytes;
}

} // namespace qm
