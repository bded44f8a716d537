#include "core/rows/keyed_hash.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

namespace qm {

std::size_t scramble_hash(std::size_t hash) noexcept {
    // The start time and where the program was loaded: nothing an outsider can foresee.
    static const std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&seed);
    std::uint64_t x = hash ^ seed;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(x ^ (x >> 31));
}

namespace {

std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

// The state of SipHash-1-3 over one input, under a key of two words.
class SipHash13 {
public:
    SipHash13(std::uint64_t k0, std::uint64_t k1)
        : m_v0(k0 ^ 0x736f6d6570736575ULL), m_v1(k1 ^ 0x646f72616e646f6dULL),
          m_v2(k0 ^ 0x6c7967656e657261ULL), m_v3(k1 ^ 0x7465646279746573ULL) {}

    // One word of the input: one compression round.
    void absorb(std::uint64_t m) {
        m_v3 ^= m;
        round();
        m_v0 ^= m;
    }
    // The hash, once the last word (the input's length in its top byte) is absorbed.
    std::uint64_t finish() {
        m_v2 ^= 0xFF;
        round();
        round();
        round();
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

private:
    void round() {
        m_v0 += m_v1;
        m_v1 = rotl(m_v1, 13);
        m_v1 ^= m_v0;
        m_v0 = rotl(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotl(m_v3, 16);
        m_v3 ^= m_v2;
        m_v0 += m_v3;
        m_v3 = rotl(m_v3, 21);
        m_v3 ^= m_v0;
        m_v2 += m_v1;
        m_v1 = rotl(m_v1, 17);
        m_v1 ^= m_v2;
        m_v2 = rotl(m_v2, 32);
    }

    std::uint64_t m_v0, m_v1, m_v2, m_v3;
};

} // namespace

// SipHash-1-3 under a key drawn once per process.
std::uint64_t keyed_hash(std::string_view bytes) {
    static const auto key = [] {
        std::random_device device;
        const std::uint64_t k0 = (std::uint64_t{device()} << 32) ^ device();
        const std::uint64_t k1 = (std::uint64_t{device()} << 32) ^ device();
        return std::pair{k0, k1};
    }();
    SipHash13 hash(key.first, key.second);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t m;
        std::memcpy(&m, bytes.data() + i, 8);
        hash.absorb(m);
    }
    std::uint64_t last = std::uint64_t{n & 0xFF} << 56;
    for (std::size_t k = 0; i + k < n; ++k)
        last |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
    hash.absorb(last);
    return hash.finish();
}

} // namespace qm
