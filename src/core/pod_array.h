#pragma once

// A growable array of plain items that grows with realloc, for the large buffers of the record
// tables and the record-file reader.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace qm {

// Like a vector of trivially copyable items, but grown with realloc: a large buffer is then
// moved by the system's page tables instead of copied, so its old and new places are never
// both resident, and the part beyond its size is never touched. New items are uninitialised.
template <typename T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray& other) { *this = other; }
    PodArray(PodArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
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
        return *this;
    }
    ~PodArray() { std::free(m_data); }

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
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    void pop_back() { --m_size; }
    // n more items at the end, uninitialised; gives the first of them.
    T* extend(std::size_t n) {
        if (n > m_capacity - m_size)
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
        std::free(std::exchange(m_data, nullptr));
        m_size = m_capacity = 0;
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
    void grow(std::size_t needed) {
        std::size_t capacity = m_capacity + m_capacity / 2 + 16;
        resize_storage(std::max(capacity, needed));
    }
    void resize_storage(std::size_t capacity) {
        if (capacity > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* moved = std::realloc(m_data, capacity * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<T*>(moved);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace qm
