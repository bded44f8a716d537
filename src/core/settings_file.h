#pragma once

// The installation's settings file: "[section]" lines and "key=value" lines. A value is taken
// exactly as it stands after the first "=" up to the end of its line: no quotes, escapes,
// comments, lists or white space are interpreted in it.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What makes a settings file unusable, said in one line that names the line or the key.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsFile {
public:
    // Reads the text of a file; `name` is how error messages name it (its path). Blank lines
    // and lines whose first character other than white space is ";" or "#" are skipped; keys
    // before the first section belong to the section "". Throws SettingsError for a line that
    // is neither a section nor a key=value line, a key given twice in a section, and a value
    // that is not UTF-8 or holds a control character other than a tab.
    static SettingsFile parse(std::string_view text, const std::string& name);

    // The value as written, or nullopt when the section does not give the key.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    const std::string& name() const { return m_name; }

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    std::string m_name;
    std::vector<Entry> m_entries;
};

} // namespace qm
