#pragma once

// Fixtures for the import page: the page reached through the home menu on a store that holds
// only the administrator, a folder for its record files, and clicks on the preview's rows.

#include "support/gui_harness.h"
#include "support/record_fixtures.h"

#include "core/rows/employee_record.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/import_data_page.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"

#include <QDir>
#include <QList>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qm::test::import {

// The import page on a store that holds only the administrator, and a folder for its files.
class ImportFixture {
public:
    ImportFixture() {
        m_harness.start();
        m_harness.sign_in_as_admin();
        if (auto* b = m_harness.button("Import data"))
            QTest::mouseClick(b, Qt::LeftButton);
        m_page = m_harness.page<gui::ImportData>();
    }

    Harness& harness() { return m_harness; }
    gui::ImportData* page() const { return m_page; }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Presses "Select File" with the chooser answering `answer`.
    void select(const gui::ChooserResult& answer) {
        m_harness.dialogs().open_answers.push_back(answer);
        QTest::mouseClick(m_page->select_file_button(), Qt::LeftButton);
        Harness::flush();
    }
    // Writes `records` to a file of that name and selects it.
    QString select_records(const QString& name, const RecordSet& records) {
        const QString file = path(name);
        if (!test::write_record_file(file, records))
            return {};
        select(gui::ChooserResult::chosen(file));
        return file;
    }

    QPoint row_point(int row) const {
        return m_page->preview()->visualRect(m_page->model()->index(row, 0)).center();
    }
    void click_row(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(m_page->preview()->viewport(), Qt::LeftButton, modifiers, row_point(row));
    }
    void double_click_row(int row) {
        QTest::mouseDClick(m_page->preview()->viewport(), Qt::LeftButton, {}, row_point(row));
        Harness::flush();
    }
    void press_save() { QTest::mouseClick(m_page->save_button(), Qt::LeftButton); }

    QList<qint64> preview_keys() const {
        QList<qint64> keys;
        for (int r = 0; r < m_page->model()->rowCount(); ++r)
            keys << m_page->model()->key_of(r);
        return keys;
    }
    QList<int> selected_rows() const {
        QList<int> rows;
        for (const QModelIndex& i : m_page->preview()->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QString cell(int row, const char* field) const {
        const auto& columns = m_page->model()->columns();
        const auto it = std::find(columns.begin(), columns.end(), field);
        return m_page->model()->display_text(row, static_cast<int>(it - columns.begin()));
    }

private:
    Harness m_harness;
    QTemporaryDir m_dir;
    gui::ImportData* m_page = nullptr;
};

// The records under the keys given.
RecordSet by_keys(std::initializer_list<std::pair<std::int64_t, EmployeeRecord>> entries);
// Identifiers `first` to first + n - 1 under keys 0 .. n-1.
RecordSet numbered(std::int64_t n, std::int64_t first = 101);
// The identifiers the store holds after adding `ids` to the administrator.
QList<qint64> with_admin(QList<qint64> ids);

} // namespace qm::test::import
