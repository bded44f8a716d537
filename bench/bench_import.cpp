// The import page against its yardsticks: Save All of 10,000 records beside the sqlite3 shell
// running the same inserts one transaction each, and the preview of 100,000 records beside the
// codec's own read of that file.
//
// Two modes serve scripts/bench/import_vs_sqlite.sh for the preview's memory:
//   bench_import --write-sample FILE COUNT   writes COUNT records to FILE
//   bench_import --preview-memory FILE       previews FILE in a fresh process and prints the
//                                            resident memory the preview added at its peak

#include "core/codec/record_file.h"
#include "core/store/database.h"
#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/import_data_page.h"
#include "gui/shell/app.h"
#include "gui/shell/application.h"
#include "gui/widgets/record_table_model.h"
#include "gui/window/main_window.h"
#include "support/process_memory.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

using namespace qm;
using namespace qm::gui;

namespace {

const AdminCredentials kAdmin{"bench-admin", "admin@example.test"};

// Answers every open chooser with one path; nothing else is asked.
class FixedDialogs : public Dialogs {
public:
    QString path;
    void show_error(QWidget*, const QString&, const QString&) override {}
    ChooserResult save_record_file(QWidget*, const QString&) override {
        return ChooserResult::cancelled();
    }
    ChooserResult open_record_file(QWidget*, const QString&, const QString&) override {
        return ChooserResult::chosen(path);
    }
    std::optional<AdminCredentials> ask_admin_credentials(QWidget*) override { return kAdmin; }
};

RecordSet make_records(std::int64_t n) {
    static const char* const positions[] = {"Clerk", "Manager", "Engineer", "Accountant"};
    RecordSet records;
    records.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t id = i + 2;
        const std::string s = std::to_string(id);
        records.set(i, EmployeeRecord{{"employee_id", id},
                                      {"employee_name", "Employee Number " + s},
                                      {"password", "pw" + s},
                                      {"position", positions[id % 4]},
                                      {"ssn", "12-345-" + s},
                                      {"home_address", s + " Mill Lane, Springfield"},
                                      {"email", "employee" + s + "@example.test"},
                                      {"phone_number", "(555) 010-" + s},
                                      {"skills", "Filing\nTyping " + s}});
    }
    return records;
}

std::string sql_text(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// The same rows as INSERT statements for the shell, each its own transaction.
void write_insert_script(const std::string& path, const RecordSet& records) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, record] : records) {
        out << "INSERT OR IGNORE INTO employees ([employee_id], [employee_name], [password], "
               "[position], [ssn], [home_address], [email], [phone_number], [skills]) VALUES (";
        bool first = true;
        for (const auto& [field, value] : record) {
            if (!first)
                out << ", ";
            first = false;
            if (is_integer(value))
                out << std::get<std::int64_t>(value);
            else
                out << sql_text(display_text(value));
        }
        out << ");\n";
    }
}

// A database holding only the administrator, as after the first start.
void fresh_database(const std::string& path) {
    std::remove(path.c_str());
    Database store(path);
    store.create([] { return std::optional<AdminCredentials>(kAdmin); });
}

// The program's console lines go to /dev/null, written and flushed as they would be on a
// terminal, so their cost stays in the figures.
class NullConsole {
public:
    NullConsole() : m_file(std::fopen("/dev/null", "w")) {
        m_previous = set_trace_sink([this](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), m_file);
            std::fputc('\n', m_file);
            std::fflush(m_file);
        });
    }
    ~NullConsole() {
        set_trace_sink(m_previous);
        std::fclose(m_file);
    }

private:
    std::FILE* m_file;
    TraceSink m_previous;
};

// One folder for every file of the run, so the program and the shell write to the same disk.
QString in_folder(const QString& name) {
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(name);
}

// A signed-in main window on the import page, over a database in a temporary folder.
class ImportBench {
public:
    explicit ImportBench(const RecordSet& records) : ImportBench(in_folder("records.dat")) {
        record_file::write_file(file(), records, nullptr);
    }

    // Over a record file that exists already.
    explicit ImportBench(const QString& file)
        : m_db(in_folder("database.db").toStdString()),
          m_file(file), m_context{Installation::fixed(QString::fromStdString(m_db), kAdmin),
                                  &m_dialogs,
                                  {},
                                  false} {
        m_dialogs.path = m_file;
        fresh_database(m_db);
        m_window = std::make_unique<MainWindow>(m_context);
        m_window->grid()->setRowStretch(1, 1);
        m_window->grid()->setColumnStretch(0, 1);
        m_window->resize(1200, 1400);
        m_window->show();
        EmployeeRecord who{{"employee_name", std::string("admin")}};
        m_page = new ImportData(*m_window, who);
    }

    ImportData& page() { return *m_page; }
    const std::string& db() const { return m_db; }
    std::string file() const { return QFile::encodeName(m_file).toStdString(); }

private:
    std::string m_db;
    QString m_file;
    FixedDialogs m_dialogs;
    AppContext m_context;
    std::unique_ptr<MainWindow> m_window;
    ImportData* m_page = nullptr;
};

constexpr std::int64_t kSaveRecords = 10'000;
constexpr std::int64_t kPreviewRecords = 100'000;

void BM_SaveAll(benchmark::State& state) {
    NullConsole console;
    ImportBench bench(make_records(kSaveRecords));
    for (auto _ : state) {
        state.PauseTiming();
        fresh_database(bench.db());
        bench.page().select_file();
        state.ResumeTiming();
        bench.page().save_tree(ImportData::SaveScope::All);
    }
    Database check(bench.db());
    state.counters["stored"] = static_cast<double>(check.select_all()->size());
}

void BM_SqliteShell(benchmark::State& state) {
    NullConsole console;
    const RecordSet records = make_records(kSaveRecords);
    const std::string db = in_folder("shell.db").toStdString();
    const std::string script = in_folder("inserts.sql").toStdString();
    write_insert_script(script, records);
    const std::string command = "sqlite3 '" + db + "' < '" + script + "'";
    if (std::system("sqlite3 -version > /dev/null") != 0) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fresh_database(db);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the sqlite3 shell failed");
    }
    Database check(db);
    state.counters["stored"] = static_cast<double>(check.select_all()->size());
}

void BM_Preview(benchmark::State& state) {
    NullConsole console;
    ImportBench bench(make_records(kPreviewRecords));
    for (auto _ : state) {
        bench.page().select_file();
        // Until the rows are on screen.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = bench.page().model()->rowCount();
}

void BM_CodecRead(benchmark::State& state) {
    NullConsole console;
    ImportBench bench(make_records(kPreviewRecords));
    std::size_t rows = 0;
    for (auto _ : state) {
        // The compact rows the preview shows, as the preview reads them.
        auto result = record_file::read_rows(bench.file());
        rows = result.rows ? result.rows->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteShell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CodecRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

namespace {

// Prints "preview_kb=N rows=N": the resident memory that choosing FILE added, from before the
// choice to its peak, with the page and its rows alive.
int preview_memory(const char* path) {
    NullConsole console;
    ImportBench import(QString::fromLocal8Bit(path));
    QCoreApplication::processEvents();
    const long base_kb = test::current_rss_kb();
    test::reset_peak_rss();
    import.page().select_file();
    QCoreApplication::processEvents();
    std::printf("preview_kb=%ld rows=%d\n", test::peak_rss_kb() - base_kb,
                import.page().model()->rowCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--write-sample") == 0)
        return record_file::write_file(argv[2], make_records(std::strtoll(argv[3], nullptr, 10)),
                                       nullptr)
                   ? 0
                   : 1;
    Application app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--preview-memory") == 0)
        return preview_memory(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
