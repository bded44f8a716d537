/*
 * Gives keys of equal content the same bits. A key is sought among the recent ones, then by its
 * place, then by the hash of its content, and what a later step finds is stored for the earlier
 * ones. The tables hold places in the rows' arena, so they must be cleared before they serve other
 * rows.
 */
#include "core/codec/record_file_interner.h"

#include "core/rows/employee_record.h"
#include "core/rows/keyed_hash.h"

#include <string_view>

namespace qm::record_file::detail {

std::uint64_t Interner::canonical(Obj key, const RecordRows& rows) {
    const Cell cell = key.cell();
    const bool text = cell.is_text();
    if (!text && cell.tag() != Cell::kLargeInt)
        return key.bits;
    m_used = true;
    auto& recent = m_recent[(key.bits >> Cell::kTagBits) % kRecent];
    if (recent.first == key.bits)
        return recent.second;
    std::uint64_t result = key.bits;
    if (const std::uint64_t* known = m_by_place.find(key.bits)) {
        result = *known;
    } else {
        const std::int64_t number = text ? 0 : rows.integer(cell);
        const std::string_view content =
            text ? rows.text(cell)
                 : std::string_view(reinterpret_cast<const char*>(&number), sizeof number);
        // A large integer's hash has its lowest bit flipped, so it starts apart from a text of the
        // same eight bytes. The probe ends at a free hash or at equal content of the same kind.
        for (std::uint64_t h = keyed_hash(content) ^ (text ? 0 : 1);; ++h) {
            if (h == U64Traits::empty())
                continue;
            auto [slot, inserted] = m_by_content.insert(h, key.bits);
            if (inserted)
                break;
            const Cell other = Cell::from_bits(*slot);
            if (other.is_text() == text &&
                (text ? rows.text(other) == content : rows.integer(other) == number)) {
                result = *slot;
                break;
            }
        }
        m_by_place.insert(key.bits, result);
    }
    recent = {key.bits, result};
    return result;
}

void Interner::clear() {
    if (!m_used)
        return;
    m_used = false;
    for (auto& r : m_recent)
        r = {0, 0};
    m_by_place.clear();
    m_by_content.clear();
}

} // namespace qm::record_file::detail
