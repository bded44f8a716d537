// The record list page at 100,000 employees beside the sqlite3 shell scanning the same file:
// building the page with its first fill (the seeder included), one search keystroke over all
// fields, and the program's peak memory with the page open.

#include "core/console.h"
#include "core/database.h"
#include "core/sample_records.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/query_page.h"
#include "gui/shell/app.h"
#include "gui/shell/application.h"
#include "gui/shell/main_window.h"
#include "gui/widgets/record_table_model.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace qm;
using namespace qm::gui;

namespace {

constexpr std::int64_t kRows = 100000;
constexpr int kRuns = 5;
const AdminCredentials kAdmin{"bench-admin", "admin@example.test"};

constexpr std::string_view kInsert =
    "INSERT INTO employees ([employee_id], [employee_name], [password], [position], [ssn], "
    "[home_address], [email], [phone_number], [skills]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";

// Nothing is asked: every chooser is cancelled.
class QuietDialogs : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    ChooserResult save_record_file(QWidget*) override { return ChooserResult::cancelled(); }
    ChooserResult open_record_file(QWidget*, const QString&, const QString&) override {
        return ChooserResult::cancelled();
    }
    std::optional<AdminCredentials> ask_admin_credentials(QWidget*) override { return kAdmin; }
};

std::filesystem::path word_lists() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "txt_files";
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    WordList list(path);
    std::vector<std::string> lines;
    for (std::string line = list.next_line(); !line.empty(); line = list.next_line())
        lines.push_back(line);
    return lines;
}

// The administrator plus employees 2 .. kRows, shaped like the sample records.
void fill_store(const std::string& path) {
    Database(path).create([] { return std::optional<AdminCredentials>(kAdmin); });
    const auto names = read_lines(word_lists() / kNamesFile);
    const auto positions = read_lines(word_lists() / kPositionsFile);
    std::mt19937 random(7);
    auto letters = [&](int n) {
        static constexpr std::string_view set =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(set[random() % set.size()]);
        return s;
    };
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(static_cast<char>('0' + random() % 10));
        return s;
    };
    // Appended piece by piece: GCC 12 warns wrongly about chains of string additions.
    auto join = [](std::initializer_list<std::string> parts) {
        std::string s;
        for (const auto& p : parts)
            s.append(p);
        return s;
    };
    Database db(path);
    for (std::int64_t id = 2; id <= kRows; ++id) {
        const auto k = static_cast<std::size_t>(id);
        const std::string name = strip(names[k % names.size()]);
        db.execute(kInsert, {id, name, letters(10), positions[k % positions.size()],
                             join({digits(2), "-", digits(3), "-", digits(4)}),
                             join({std::to_string(1000 + id % 9000), " ", letters(10)}),
                             join({name, "@", letters(6), ".com"}),
                             join({"(", digits(3), ") ", digits(3), "-", digits(4)}),
                             positions[(k * 7) % positions.size()]});
    }
    db.commit();
}

double millis(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `sqlite3 DBFILE 'SELECT * FROM employees' > /dev/null`, started directly.
double sqlite_scan(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3";
    std::string file = path;
    std::string sql = "SELECT * FROM employees";
    char* argv[] = {program.data(), file.data(), sql.data(), nullptr};
    const double ms = millis([&] {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0) {
            std::perror("sqlite3");
            std::exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    });
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

double peak_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void release_key(QLineEdit* entry) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    QApplication::sendEvent(entry, &release);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const std::string db_path = dir.filePath(QStringLiteral("database.db")).toStdString();
    {
        TraceCapture quiet;
        fill_store(db_path);
    }
    const double seeded_mb = peak_mb();

    QuietDialogs dialogs;
    AppContext context{Installation::fixed(QString::fromStdString(db_path), kAdmin), &dialogs,
                       QString::fromStdString(word_lists().string()), false};
    MainWindow window(context);
    window.resize(1200, 1400);
    window.show();
    const EmployeeRecord admin = [&] {
        TraceCapture quiet;
        return *Database(db_path).select(1);
    }();

    sqlite_scan(db_path);
    std::vector<double> scans;
    for (int i = 0; i < kRuns; ++i)
        scans.push_back(sqlite_scan(db_path));

    std::vector<double> builds;
    std::vector<double> keystrokes;
    std::vector<double> two_letters;
    std::size_t rows = 0;
    std::size_t highlighted = 0;
    std::size_t highlighted_two = 0;
    for (int i = 0; i < kRuns; ++i) {
        QueryData* page = nullptr;
        {
            TraceCapture quiet;
            builds.push_back(millis([&] { page = new QueryData(window, admin); }));
        }
        QApplication::processEvents();
        rows = static_cast<std::size_t>(page->model()->rowCount());

        page->search_entry()->setText(QStringLiteral("manager"));
        keystrokes.push_back(millis([&] {
            release_key(page->search_entry());
            QApplication::processEvents();
        }));
        highlighted = page->search_results().size();
        page->search_entry()->setText(QStringLiteral("ma"));
        two_letters.push_back(millis([&] {
            release_key(page->search_entry());
            QApplication::processEvents();
        }));
        highlighted_two = page->search_results().size();
        benchmark::DoNotOptimize(highlighted_two);

        window.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    const double scan = median(scans);
    const double build = median(builds);
    const double key = median(keystrokes);
    const double key_two = median(two_letters);
    const double peak = peak_mb();
    std::printf("Record list page, %zu rows shown (median of %d runs)\n", rows, kRuns);
    std::printf("%-44s %10s %8s %8s\n", "figure", "ms", "ratio", "target");
    std::printf("%-44s %10.1f %8.2f %8s\n", "sqlite3 DBFILE 'SELECT * FROM employees'", scan, 1.0,
                "");
    std::printf("%-44s %10.1f %8.2f %8s\n", "page built and first fill (seeder included)", build,
                build / scan, "<= 2");
    std::printf("%-44s %10.1f %8.2f %8s\n",
                ("search keystroke 'manager', " + std::to_string(highlighted)).c_str(), key,
                key / scan, "<= 3");
    std::printf("%-44s %10.1f %8.2f %8s\n",
                ("search keystroke 'ma', " + std::to_string(highlighted_two)).c_str(), key_two,
                key_two / scan, "");
    std::printf("%-44s %10.1f %8s %8s\n", "peak memory, MB (page open, after searches)", peak, "",
                "<= 200");
    std::printf("%-44s %10.1f\n", "peak memory, MB, before the page was built", seeded_mb);
    const bool met = build <= 2 * scan && key <= 3 * scan && peak <= 200;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
