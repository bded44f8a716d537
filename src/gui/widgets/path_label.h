#pragma once

// The label that names the file a page shows.

#include <QLabel>

namespace qm::gui {

// A plain-text label for a file's path. Where its row has no room for the whole path it shows
// the path's two ends around an ellipsis, so a long path never widens its page past a small
// screen; text() and what a screen reader reads stay the whole path.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent);

    // The text as drawn at the label's present width.
    QString shown_text() const;

    // Room for a few characters; the size hint still asks for the whole path.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm::gui
