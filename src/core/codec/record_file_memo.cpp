#include "core/codec/record_file_memo.h"

namespace qm::record_file::detail {

void Memo::put(std::uint64_t index, Obj value) {
    if (index < m_dense.size()) {
        if (m_dense[index].is_unset())
            ++m_count;
        m_dense[index] = value;
        return;
    }
    // An index at most one beyond the dense ones extends them; whatever the sparse table held
    // for the indices taken over moves with them.
    if (index <= m_dense.size() + 1) {
        while (m_dense.size() <= index) {
            Obj moved = Obj::unset();
            if (m_sparse.size() > 0)
                if (Obj* old = m_sparse.find(m_dense.size())) {
                    moved = *old;
                    *old = Obj::unset();
                }
            m_dense.push_back(moved);
        }
        if (m_dense[index].is_unset())
            ++m_count;
        m_dense[index] = value;
        return;
    }
    auto [slot, inserted] = m_sparse.insert(index, value);
    if (inserted || slot->is_unset())
        ++m_count;
    *slot = value;
}

const Obj* Memo::get_sparse(std::uint64_t index) const {
    const Obj* found = m_sparse.find(index);
    return found && !found->is_unset() ? found : nullptr;
}

void Memo::clear() {
    m_dense.release();
    m_sparse.clear();
    m_count = 0;
}

} // namespace qm::record_file::detail
