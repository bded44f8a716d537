/*
 * Turns the text of a settings file into a list of entries and a list of section lines, and
 * answers look-ups from them. parse splits the text into lines and tracks the current section;
 * add_entry checks each key=value line and records it in the entry list and in the index that
 * value searches. The first bad line throws, so the caller gets no half-read object. unknown
 * merges the two lists by line number, which relies on both being in file order.
 */
#include "core/store/settings_file.h"

#include "core/text/utf8.h"

#include <algorithm>
#include <unordered_set>

namespace qm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Blanks around a section's name, a key, a value or a comment.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_control(char c) {
    // Where char is signed, bytes of 0x80 and up are negative and would pass for control
    // characters without the cast.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

std::string key_name(std::string_view section, std::string_view key) {
    std::string name = "[";
    name.append(section).append("]");
    if (!key.empty())
        name.append(" ").append(key);
    return name;
}

} // namespace

std::string SettingsFile::lookup_key(std::string_view section, std::string_view key) {
    // The section's length keeps ("a", "bc") apart from ("ab", "c").
    return std::to_string(section.size()) + ":" + std::string(section) + std::string(key);
}

SettingsFile SettingsFile::parse(std::string_view text, const std::string& name) {
    SettingsFile file;
    file.m_name = name;
    // Left in place, the mark would stand before the "[" of a first section line and keep it from
    // being seen as one.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    std::string section;
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline ends at the text's end; at then lies one past the size,
        // which ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare.front() == ';' || bare.front() == '#')
            continue;
        // Tested before any "=" is looked for, so "[a=b]" opens a section named "a=b"; "[]" goes
        // back to the section "".
        if (bare.front() == '[' && bare.back() == ']') {
            section = std::string(trimmed(bare.substr(1, bare.size() - 2)));
            file.m_sections.push_back({section, number});
            continue;
        }
        file.add_entry(section, line, number);
    }
    return file;
}

void SettingsFile::add_entry(const std::string& section, std::string_view line,
                             std::size_t number) {
    // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c", "a=" gives an empty
    // value, and "=b" is refused for its empty key.
    const std::size_t equals = line.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
    if (key.empty())
        throw SettingsError(m_name + ", line " + std::to_string(number) +
                            " is neither a [section] nor a key=value line");
    const std::string_view value = trimmed(line.substr(equals + 1));
    // The messages are made only for a line that is refused.
    auto refused = [&](const std::string& why) {
        return SettingsError(m_name + ": " + key_name(section, key) + " " + why);
    };
    const std::string on_line = std::to_string(number);
    if (!is_valid_utf8(value))
        throw refused("is not UTF-8 text (line " + on_line + ")");
    if (std::any_of(value.begin(), value.end(), is_control))
        throw refused("holds a control character (line " + on_line + ")");
    // The index stores the place the entry gets in the push_back below, so the two must stay
    // together.
    if (!m_index.emplace(lookup_key(section, key), m_entries.size()).second)
        throw refused("is given twice (again on line " + on_line + ")");
    m_entries.push_back({section, std::string(key), std::string(value), number});
}

std::optional<std::string> SettingsFile::value(std::string_view section,
                                               std::string_view key) const {
    const auto found = m_index.find(lookup_key(section, key));
    if (found == m_index.end())
        return std::nullopt;
    return m_entries[found->second].value;
}

std::vector<SettingsFile::Unknown> SettingsFile::unknown(std::span<const Known> known) const {
    auto known_section = [&](std::string_view section) {
        return std::any_of(known.begin(), known.end(),
                           [&](const Known& k) { return k.section == section; });
    };
    auto known_key = [&](std::string_view section, std::string_view key) {
        return std::any_of(known.begin(), known.end(),
                           [&](const Known& k) { return k.section == section && k.key == key; });
    };
    std::vector<Unknown> found;
    std::unordered_set<std::string> reported;
    // Keys before the first section are each reported, as no section line names them.
    auto report_section = [&](const std::string& section, std::size_t line) {
        if (!section.empty() && !known_section(section) && reported.insert(section).second)
            found.push_back({key_name(section, {}), line});
    };
    // Sections and entries by their lines, merged in the file's order.
    std::size_t s = 0;
    for (const Entry& e : m_entries) {
        for (; s < m_sections.size() && m_sections[s].line < e.line; ++s)
            report_section(m_sections[s].name, m_sections[s].line);
        report_section(e.section, e.line);
        // Keys of an unknown section are not listed one by one, since the section's own report
        // covers them.
        if ((e.section.empty() || known_section(e.section)) && !known_key(e.section, e.key))
            found.push_back({key_name(e.section, e.key), e.line});
    }
    // Sections named after the last entry hold no keys, so the loop above did not reach them.
    for (; s < m_sections.size(); ++s)
        report_section(m_sections[s].name, m_sections[s].line);
    return found;
}

} // namespace qm
