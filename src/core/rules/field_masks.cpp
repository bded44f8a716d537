#include "core/rules/field_masks.h"

#include <re2/re2.h>

#include <algorithm>

namespace qm {

namespace {

constexpr char32_t kLineBreak = U'\n';

bool holds(std::u32string_view content, char32_t c) {
    return content.find(c) != std::u32string_view::npos;
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

void drop_closing_line_break(std::u32string& content) {
    if (!content.empty() && content.back() == kLineBreak)
        content.pop_back();
}

// Keeps the content's last character and puts the snapshot without its last character in
// front of it, so that deleting the last character leaves the snapshot minus its last one.
void backspace_step(std::u32string& content, std::u32string_view snapshot) {
    std::u32string out(snapshot.substr(0, snapshot.size() - 1));
    if (!content.empty())
        out.push_back(content.back());
    content = std::move(out);
}

} // namespace

bool ssn_well_formed(std::u32string_view content) {
    return content.size() == 11 && std::count(content.begin(), content.end(), U'-') == 2;
}

bool phone_well_formed(std::u32string_view content) {
    return content.size() == 14 && holds(content, U'(') && holds(content, U')') &&
           holds(content, U' ') && holds(content, U'-');
}

bool email_well_formed(std::u32string_view content) {
    // RE2 matches in time linear in the text and with a stack that does not grow with it, so
    // an address of any length is checked without the recursion of a backtracking engine.
    static const RE2 pattern(R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b)", RE2::Latin1);
    // One byte per code point. Every class of the pattern is ASCII, so a code point beyond
    // ASCII is matched as DEL, which no class admits and which is no word character: the
    // outcome is the one the code points themselves would give.
    std::string narrow;
    narrow.reserve(content.size());
    for (char32_t c : content)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    return RE2::FullMatch(narrow, pattern);
}

MaskResult ssn_press_rule(std::u32string content, MaskKey key) {
    const std::u32string snapshot = content;
    for (char32_t c : snapshot) {
        drop_closing_line_break(content);
        if (content.size() == 2 && c != U'-')
            content.push_back(U'-');
        if (content.size() == 6 && c != U'-') {
            content.push_back(U'-');
        } else if (key == MaskKey::Backspace) {
            backspace_step(content, snapshot);
            break;
        }
    }
    const bool flag = ssn_well_formed(content);
    return {std::move(content), flag};
}

MaskResult phone_press_rule(std::u32string content, MaskKey key) {
    const std::u32string snapshot = content;
    for (char32_t c : snapshot) {
        drop_closing_line_break(content);
        if (content.size() == 1 && c != U'(')
            content.insert(content.begin(), U'(');
        if (content.size() == 4 && c != U')')
            content.push_back(U')');
        if (content.size() == 5 && c != U' ')
            content.push_back(U' ');
        if (content.size() == 9 && c != U'-') {
            content.push_back(U'-');
        } else if (key == MaskKey::Backspace) {
            backspace_step(content, snapshot);
            break;
        }
    }
    const bool flag = phone_well_formed(content);
    return {std::move(content), flag};
}

MaskResult ssn_char_limit(std::u32string content) {
    if (content.size() >= 12)
        content.pop_back();
    else if (!content.empty() && !is_digit(content.back()) && content.back() != U'-')
        content.pop_back();
    const bool flag = ssn_well_formed(content);
    return {std::move(content), flag};
}

MaskResult phone_char_limit(std::u32string content) {
    auto separator = [](char32_t c) { return c == U'(' || c == U')' || c == U' ' || c == U'-'; };
    if (content.size() >= 15)
        content.pop_back();
    else if (!content.empty() && !is_digit(content.back()) && !separator(content.back()))
        content.pop_back();
    const bool flag = phone_well_formed(content);
    return {std::move(content), flag};
}

} // namespace qm
