/*
 * Hands out and resizes the raw buffers behind PodArray, taking heap memory or whole pages by the
 * new size alone. The caller must keep the mapped flag and byte count, since the next resize and
 * the release both need them. On failure nullptr comes back and the old buffer stays valid.
 */
#include "core/rows/pod_array.h"

#include <cstdlib>

#include <sys/mman.h>

namespace qm::detail {

namespace {

constexpr std::size_t kMappedBytes = std::size_t{1} << 20;

void* map_pages(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    return p;
}

} // namespace

void* resize_pod_storage(void* old, std::size_t old_bytes, bool old_mapped, std::size_t new_bytes,
                         std::size_t keep_bytes, bool& mapped) {
    keep_bytes = std::min(keep_bytes, new_bytes);
    mapped = new_bytes >= kMappedBytes;
    if (mapped && old_mapped) {
        void* p = ::mremap(old, old_bytes, new_bytes, MREMAP_MAYMOVE);
        return p == MAP_FAILED ? nullptr : p;
    }
    if (!mapped && !old_mapped)
        return std::realloc(old, new_bytes);
    void* p = mapped ? map_pages(new_bytes) : std::malloc(new_bytes);
    if (!p)
        return nullptr;
    // With nothing to keep, old may be null, which memcpy must not be given.
    if (keep_bytes > 0)
        std::memcpy(p, old, keep_bytes);
    free_pod_storage(old, old_bytes, old_mapped);
    return p;
}

void free_pod_storage(void* p, std::size_t bytes, bool mapped) {
    if (!p)
        return;
    if (mapped)
        ::munmap(p, bytes);
    else
        std::free(p);
}

} // namespace qm::detail
