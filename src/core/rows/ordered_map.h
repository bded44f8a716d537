#pragma once

// OrderedMap: the insertion-ordered map that records and record sets are made of.

#include "core/rows/keyed_hash.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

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

} // namespace qm
