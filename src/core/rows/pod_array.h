#pragma once

// A growable array of plain items whose large buffers grow in place, for the record tables and
// the record-file reader.

#include "core/rows/growth_limit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace qm {

namespace detail {
// Storage of `new_bytes` that keeps the first `keep_bytes` of `old` (of `old_bytes`, mapped or
// not), or nullptr. Buffers of a megabyte or more are pages of their own, grown with mremap.
void* resize_pod_storage(void* old, std::size_t old_bytes, bool old_mapped, std::size_t new_bytes,
                         std::size_t keep_bytes, bool& mapped);
void free_pod_storage(void* p, std::size_t bytes, bool mapped);
} // namespace detail

// Like a vector of trivially copyable items, but a large buffer lives in pages of its own that
// the system moves by its page tables when it grows, instead of copying it: its old and new
// places are never both resident, and the part beyond its size is never touched. (The heap's
// realloc would do this only while the allocator happens to map such buffers apart.) New
// items are uninitialised. An array may be given a GrowthLimit; it stays with the array and is
// not copied or moved with its items.
template <typename T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray& other) { *this = other; }
    PodArray(PodArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)),
          m_mapped(std::exchange(other.m_mapped, false)) {}
    PodArray& operator=(const PodArray& other) {
        if (this != &other) {
            clear();
            append(other.m_data, other.m_size);
        }
        return *this;
    }
    PodArray& operator=(PodArray&& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
        return *this;
    }
    ~PodArray() { detail::free_pod_storage(m_data, m_capacity * sizeof(T), m_mapped); }

    void set_limit(GrowthLimit* limit) { m_limit = limit; }
    GrowthLimit* limit() const { return m_limit; }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    void push_back(const T& value) {
        if (m_size == m_capacity) [[unlikely]]
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    void pop_back() { --m_size; }
    // n more items at the end, uninitialised; gives the first of them.
    T* extend(std::size_t n) {
        if (n > m_capacity - m_size) [[unlikely]]
            grow(m_size + n);
        T* first = m_data + m_size;
        m_size += n;
        return first;
    }
    void append(const T* items, std::size_t n) {
        if (n == 0)
            return;
        std::memcpy(static_cast<void*>(extend(n)), items, n * sizeof(T));
    }
    // Fewer items; never more.
    void truncate(std::size_t n) { m_size = std::min(m_size, n); }
    void clear() { m_size = 0; }
    // Gives the memory back, not only the items.
    void release() {
        detail::free_pod_storage(std::exchange(m_data, nullptr), m_capacity * sizeof(T), m_mapped);
        m_size = m_capacity = 0;
        m_mapped = false;
    }
    void reserve(std::size_t n) {
        if (n > m_capacity)
            resize_storage(n);
    }
    void shrink_to_fit() {
        if (m_size == 0)
            release();
        else if (m_size < m_capacity)
            resize_storage(m_size);
    }

private:
    // The limit is asked for the items about to be written; the room beyond them is only
    // address space until it is written.
    [[gnu::noinline]] void grow(std::size_t needed) {
        if (m_limit)
            m_limit->will_take((needed - m_size) * sizeof(T));
        std::size_t capacity = m_capacity + m_capacity / 2 + 16;
        resize_storage(std::max(capacity, needed));
    }
    void resize_storage(std::size_t capacity) {
        if (capacity > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        bool mapped = false;
        void* moved = detail::resize_pod_storage(m_data, m_capacity * sizeof(T), m_mapped,
                                                 capacity * sizeof(T), m_size * sizeof(T), mapped);
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<T*>(moved);
        m_capacity = capacity;
        m_mapped = mapped;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
    GrowthLimit* m_limit = nullptr;
};

} // namespace qm
