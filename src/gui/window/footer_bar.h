#pragma once

// The footer of every page: one centred line of guidance.

#include <QObject>
#include <QString>

class QFrame;
class QLabel;

namespace qm::gui {

class MainWindow;

class Footer : public QObject {
    Q_OBJECT
public:
    Footer(MainWindow& window, const QString& text, int vertical_spacing = 0,
           int horizontal_spacing = 0);

    QLabel* label() const { return m_label; }

private:
    void build_frame(MainWindow& window, int vertical_spacing, int horizontal_spacing);
    void build_label(const QString& text);

    QFrame* m_frame = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace qm::gui
