#pragma once

// ChooserResult: the answer of a file chooser.

#include <QString>

#include <utility>

namespace qm::gui {

// What a file chooser gave: a path, a cancel, or a failure of the chooser itself.
struct ChooserResult {
    enum class Kind { Chosen, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    QString path;

    static ChooserResult chosen(QString p) { return {Kind::Chosen, std::move(p)}; }
    static ChooserResult cancelled() { return {Kind::Cancelled, {}}; }
    static ChooserResult failed() { return {Kind::Failed, {}}; }
};

} // namespace qm::gui
