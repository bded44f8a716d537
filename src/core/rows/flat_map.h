#pragma once

// FlatMap: a compact hash table of plain keys and values.

#include "core/rows/pod_array.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qm {

// An open-addressing hash table of plain keys and values, never more than half full. Hashes
// are scrambled with a per-process seed, so keys chosen by an outsider cannot be made to
// crowd one probe sequence. Traits give hash(key) and empty(), a key no entry ever has.
template <typename Key, typename Value, typename Traits> class FlatMap {
public:
    std::size_t size() const { return m_count; }
    void set_limit(GrowthLimit* limit) { m_slots.set_limit(limit); }
    std::size_t bytes() const { return m_slots.capacity() * sizeof(Slot); }

    Value* find(const Key& key) {
        if (m_count == 0)
            return nullptr;
        for (std::size_t i = Traits::hash(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == Traits::empty())
                return nullptr;
        }
    }
    // The value under key, inserted as `value` when missing; second tells whether it was.
    std::pair<Value*, bool> insert(const Key& key, const Value& value) {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(m_slots.size() < 16 ? 16 : 2 * m_slots.size());
        for (std::size_t i = Traits::hash(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.key == key)
                return {&slot.value, false};
            if (slot.key == Traits::empty()) {
                slot = {key, value};
                ++m_count;
                return {&slot.value, true};
            }
        }
    }
    // Gives the memory back, so that clearing costs nothing however large the table was.
    void clear() {
        m_slots.release();
        m_count = 0;
        m_mask = 0;
    }

private:
    struct Slot {
        Key key;
        Value value;
    };

    // The new table is made while the old one is still there, so that a limit sees both.
    void rehash(std::size_t count) {
        PodArray<Slot> fresh;
        fresh.set_limit(m_slots.limit());
        Slot* table = fresh.extend(count);
        for (std::size_t i = 0; i < count; ++i)
            table[i].key = Traits::empty();
        const std::size_t mask = count - 1;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].key == Traits::empty())
                continue;
            std::size_t j = Traits::hash(m_slots[i].key) & mask;
            while (!(table[j].key == Traits::empty()))
                j = (j + 1) & mask;
            table[j] = m_slots[i];
        }
        m_slots = std::move(fresh);
        m_mask = mask;
    }

    PodArray<Slot> m_slots;
    std::size_t m_count = 0;
    std::size_t m_mask = 0;
};

} // namespace qm
