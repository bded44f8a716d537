/*
 * Gives values their display text, mixes hashes with a per-run seed and renumbers record sets by
 * position.
 */
#include "core/employee_record.h"

#include <chrono>
#include <cstdint>

namespace qm {

std::size_t scramble_hash(std::size_t hash) noexcept {
    // The start time and where the program was loaded: nothing an outsider can foresee.
    static const std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&seed);
    // The seed is set once, so equal hashes stay equal throughout a run; the shifts and
    // multiplications carry a change in one bit across the word.
    std::uint64_t x = hash ^ seed;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(x ^ (x >> 31));
}

std::string display_text(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// nullopt means the field is absent; a field present without a value gives an empty string.
std::optional<std::string> field_text(const EmployeeRecord& record, std::string_view field) {
    const Value* v = record.find(std::string(field));
    if (!v)
        return std::nullopt;
    return display_text(*v);
}

RecordSet by_position(RecordSet records) {
    auto entries = records.release();
    RecordSet out;
    out.reserve(entries.size());
    std::int64_t pos = 0;
    // Old keys are dropped: entries released in the order 7, 3 get keys 0, 1.
    for (auto& entry : entries)
        out.set(pos++, std::move(entry.second));
    return out;
}

} // namespace qm
