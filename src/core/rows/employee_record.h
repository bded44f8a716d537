#pragma once

// The shared value types: a field value, the insertion-ordered map, EmployeeRecord and RecordSet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

// A field value: empty (a stored NULL), an integer, or a UTF-8 text.
using Value = std::variant<std::monostate, std::int64_t, std::string>;

inline bool is_empty(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
inline bool is_integer(const Value& v) {
    return std::holds_alternative<std::int64_t>(v);
}
inline bool is_text(const Value& v) {
    return std::holds_alternative<std::string>(v);
}

// The value as a user sees it: an integer in decimal, a text as it is, an empty value as "".
std::string display_text(const Value& v);

// Scrambles a standard hash with a per-process seed, so that keys chosen by an outsider (a
// record file's row keys, say) cannot be made to crowd one bucket of a hash index.
std::size_t scramble_hash(std::size_t hash) noexcept;

// A hash of the bytes under a key drawn once per process: an outsider who cannot see the key
// cannot choose contents that share a hash.
std::uint64_t keyed_hash(std::string_view bytes);

// The hash of OrderedMap's index. Being noexcept, it keeps the index's nodes free of a cached
// hash, as with the standard hash of an integer.
template <typename K> struct IndexHash {
    std::size_t operator()(const K& key) const noexcept {
        return scramble_hash(std::hash<K>{}(key));
    }
};

// A map that remembers insertion order; setting an existing key replaces its value in place.
// Small maps are searched linearly; a hash index is built once a map grows past a few entries.
template <typename K, typename V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries)
            set(e.first, e.second);
    }

    // Bulk load of entries whose keys the caller knows to be distinct: skips set()'s look-up.
    static OrderedMap from_distinct(std::vector<Entry> entries) {
        OrderedMap map;
        map.m_entries = std::move(entries);
        if (map.m_entries.size() > kLinearLimit)
            map.build_index();
        return map;
    }

    void set(K key, V value) {
        if (auto pos = position(key)) {
            m_entries[*pos].second = std::move(value);
            return;
        }
        m_entries.emplace_back(std::move(key), std::move(value));
        if (!m_index.empty())
            m_index.emplace(m_entries.back().first, m_entries.size() - 1);
        else if (m_entries.size() > kLinearLimit)
            build_index();
    }

    const V* find(const K& key) const {
        auto pos = position(key);
        return pos ? &m_entries[*pos].second : nullptr;
    }
    V* find(const K& key) {
        auto pos = position(key);
        return pos ? &m_entries[*pos].second : nullptr;
    }
    bool contains(const K& key) const { return position(key).has_value(); }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void reserve(std::size_t n) { m_entries.reserve(n); }
    void clear() {
        m_entries.clear();
        m_index.clear();
    }

    // Moves the entries out, leaving the map empty.
    std::vector<Entry> release() {
        m_index.clear();
        return std::exchange(m_entries, {});
    }

    const Entry& front() const { return m_entries.front(); }
    const Entry& at_index(std::size_t i) const { return m_entries.at(i); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // Equal when both hold the same entries in the same order.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a.m_entries == b.m_entries;
    }

private:
    static constexpr std::size_t kLinearLimit = 16;

    std::optional<std::size_t> position(const K& key) const {
        if (!m_index.empty()) {
            auto it = m_index.find(key);
            if (it == m_index.end())
                return std::nullopt;
            return it->second;
        }
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return i;
        return std::nullopt;
    }
    void build_index() {
        m_index.reserve(m_entries.size() * 2);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index.emplace(m_entries[i].first, i);
    }

    std::vector<Entry> m_entries;
    std::unordered_map<K, std::size_t, IndexHash<K>> m_index;
};

// One employee: field name to value. From the store always the nine columns in column order;
// record files may carry other field names, so it is a map and not a struct.
using EmployeeRecord = OrderedMap<std::string, Value>;

// Integer key to EmployeeRecord, in insertion order.
using RecordSet = OrderedMap<std::int64_t, EmployeeRecord>;

// The nine columns of the employees table, in column order.
inline constexpr std::array<std::string_view, 9> kColumns = {
    "employee_id",  "employee_name", "password",     "position", "ssn",
    "home_address", "email",         "phone_number", "skills"};

// The eight fields a search may look at (every column but the password).
inline constexpr std::array<std::string_view, 8> kSearchableFields = {
    "employee_id",  "employee_name", "position",     "ssn",
    "home_address", "email",         "phone_number", "skills"};

inline constexpr std::string_view kPasswordField = "password";

// The field's value as display text, or nullopt when the record lacks the field.
std::optional<std::string> field_text(const EmployeeRecord& record, std::string_view field);

} // namespace qm
