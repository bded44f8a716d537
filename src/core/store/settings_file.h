#pragma once

// The installation's settings file: "[section]" lines and "key=value" lines, read by the
// common rule of such files: blanks (spaces and tabs) around a section's name, a key and a
// value are not part of them; a line may end in CR LF; a UTF-8 byte-order mark may open the
// file. Inside a value nothing is interpreted: no quotes, escapes, comments or lists.

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

// What makes a settings file unusable, said in one line that names the line or the key.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsFile {
public:
    // A key the reader knows, in its section.
    struct Known {
        std::string_view section;
        std::string_view key;
    };
    // A section or key the reader does not know: "[section]" or "[section] key", and the line
    // that names it first.
    struct Unknown {
        std::string name;
        std::size_t line;
    };

    // Reads the text of a file; `name` is how error messages name it (its path). Blank lines
    // and lines whose first character other than blanks is ";" or "#" are skipped; keys before
    // the first section belong to the section "". Throws SettingsError for a line that is
    // neither a section nor a key=value line, a key given twice in a section, and a value that
    // is not UTF-8 or holds a control character other than a tab. Takes time in proportion to
    // the text's length.
    static SettingsFile parse(std::string_view text, const std::string& name);

    // The value as written, or nullopt when the section does not give the key.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // The sections that none of the `known` keys belongs to, once each, and the keys of the
    // other sections that are not among `known`, in the order of the lines that name them.
    std::vector<Unknown> unknown(std::span<const Known> known) const;

    const std::string& name() const { return m_name; }

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
        std::size_t line;
    };
    // Where a section was first named.
    struct Section {
        std::string name;
        std::size_t line;
    };
    static std::string lookup_key(std::string_view section, std::string_view key);
    // Adds the key=value line `line`, numbered `number`, to `section`; throws SettingsError.
    void add_entry(const std::string& section, std::string_view line, std::size_t number);

    std::string m_name;
    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;
    // Each entry's index by its section and key.
    std::unordered_map<std::string, std::size_t> m_index;
};

} // namespace qm
