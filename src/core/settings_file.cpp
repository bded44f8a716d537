/*
 * Turns settings text into a flat list of section, key and value entries, in one pass from top to
 * bottom. The section line last seen is given to each key after it, and a line that breaks a rule
 * ends the pass with an exception, so a caller gets the whole file or nothing. Lookups walk the
 * list and compare names exactly, case included.
 */
#include "core/settings_file.h"

#include "core/utf8.h"

#include <algorithm>

namespace qm {

namespace {

// White space around a section, a key or a comment, a line's closing carriage return included;
// never taken from a value.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool is_control(char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for controls
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

std::string key_name(const std::string& section, std::string_view key) {
    return "[" + section + "] " + std::string(key);
}

} // namespace

SettingsFile SettingsFile::parse(std::string_view text, const std::string& name) {
    SettingsFile file;
    file.m_name = name;
    std::string section;
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline gives npos, which is brought down to the text's size; `at`
        // then lands one past it and the loop ends.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        const std::string where = name + ", line " + std::to_string(number);
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare.front() == ';' || bare.front() == '#')
            continue;
        // This comes before the search for "=", so "[a=b]" opens a section named "a=b".
        if (bare.front() == '[' && bare.back() == ']') {
            section = std::string(trimmed(bare.substr(1, bare.size() - 2)));
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view key =
            equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, equals));
        if (key.empty())
            throw SettingsError(where + " is neither a [section] nor a key=value line");
        // Cut from the whole line, not the trimmed one: "k = a=b" gives " a=b", and a carriage
        // return at the end stays in and is refused below.
        const std::string_view value = line.substr(equals + 1);
        const std::string named = name + ": " + key_name(section, key);
        if (!is_valid_utf8(value))
            throw SettingsError(named + " is not UTF-8 text (line " + std::to_string(number) + ")");
        if (std::any_of(value.begin(), value.end(), is_control))
            throw SettingsError(named + " holds a control character (line " +
                                std::to_string(number) + ")");
        // A section opened a second time goes on as the same one, so a key repeated there counts
        // as given twice.
        if (file.value(section, key))
            throw SettingsError(named + " is given twice (again on line " + std::to_string(number) +
                                ")");
        file.m_entries.push_back({section, std::string(key), std::string(value)});
    }
    return file;
}

std::optional<std::string> SettingsFile::value(std::string_view section,
                                               std::string_view key) const {
    for (const Entry& e : m_entries)
        if (e.section == section && e.key == key)
            return e.value;
    return std::nullopt;
}

} // namespace qm
