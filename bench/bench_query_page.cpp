// The record list page beside the sqlite3 shell scanning the same file, at 100,000 and at
// 1,000,000 employees: building the page with its first fill (the seeder, layout and painting
// included), search keystrokes typed into a page that already holds a search, over all fields,
// with about half of the rows matching before and after each key, and the program's peak
// memory with the page open after the searches. The shell's scans and the page's runs take
// turns, and each figure is the median of its runs, with min and max.
//
// Each size runs in a fresh process of its own, so that its peak memory is its own:
//   bench_query_page               both sizes, one after the other
//   bench_query_page --rows N      N rows only

#include "core/console.h"
#include "core/database.h"
#include "core/sample_records.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/query_page.h"
#include "gui/shell/app.h"
#include "gui/shell/application.h"
#include "gui/widgets/record_table_model.h"
#include "gui/window/main_window.h"
#include "support/process_memory.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace qm;
using namespace qm::gui;

namespace {

constexpr int kRuns = 5;
const AdminCredentials kAdmin{"bench-admin", "admin@example.test"};

// The skills of about half of the rows, chosen at random, hold this word; the search box
// starts with its first two letters, and the keys below keep about half of the rows matching.
constexpr std::string_view kWord = "Quillwork";
constexpr std::string_view kPreviousSearch = "qu";
struct Key {
    Qt::Key key;
    const char* text;
};
// "qui", "quil", "quill", then back to "quil", "qui", "qu".
const Key kKeys[] = {{Qt::Key_I, "i"},        {Qt::Key_L, "l"},        {Qt::Key_L, "l"},
                     {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};

constexpr std::string_view kInsert =
    "INSERT INTO employees ([employee_id], [employee_name], [password], [position], [ssn], "
    "[home_address], [email], [phone_number], [skills]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";

// Nothing is asked: every chooser is cancelled.
class QuietDialogs : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    ChooserResult save_record_file(QWidget*, const QString&) override {
        return ChooserResult::cancelled();
    }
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

// The administrator plus employees 2 .. rows, shaped like the sample records.
void fill_store(const std::string& path, std::int64_t rows) {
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
    auto join = [](std::initializer_list<std::string_view> parts) {
        std::string s;
        for (const auto& p : parts)
            s.append(p);
        return s;
    };
    Database db(path);
    for (std::int64_t id = 2; id <= rows; ++id) {
        const auto k = static_cast<std::size_t>(id);
        const std::string name = strip(names[k % names.size()]);
        const std::string& skill = positions[(k * 7) % positions.size()];
        db.execute(kInsert, {id, name, letters(10), positions[k % positions.size()],
                             join({digits(2), "-", digits(3), "-", digits(4)}),
                             join({std::to_string(1000 + id % 9000), " ", letters(10)}),
                             join({name, "@", letters(6), ".com"}),
                             join({"(", digits(3), ") ", digits(3), "-", digits(4)}),
                             random() % 2 ? join({kWord, ", ", skill}) : skill});
    }
    db.commit();
}

double millis(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Figure {
    double median, min, max;
};
Figure figure_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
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

// Until the events a step posted (layout, painting, deferred deletes) have run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// One key pressed and released in the entry, as the keyboard delivers it; the release runs
// the search.
void type_key(QLineEdit* entry, const Key& key) {
    const QString text = QString::fromLatin1(key.text);
    QKeyEvent press(QEvent::KeyPress, key.key, Qt::NoModifier, text);
    QApplication::sendEvent(entry, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, Qt::NoModifier, text);
    QApplication::sendEvent(entry, &release);
}

void print_row(const std::string& what, const Figure& f, double floor, double target) {
    const double ratio = f.median / floor;
    std::printf("%-56s %9.1f [%8.1f .. %8.1f] %6.2fx  target <= %.1fx %s\n", what.c_str(), f.median,
                f.min, f.max, ratio, target, ratio <= target ? "met" : "MISSED");
}

int run_case(int argc, char** argv, std::int64_t row_count) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const std::string db_path = dir.filePath(QStringLiteral("database.db")).toStdString();
    {
        TraceCapture quiet;
        fill_store(db_path, row_count);
    }
    const double seeded_mb = static_cast<double>(test::peak_rss_kb()) / 1024.0;

    QuietDialogs dialogs;
    AppContext context{Installation::fixed(QString::fromStdString(db_path), kAdmin), &dialogs,
                       QString::fromStdString(word_lists().string()), false};
    MainWindow window(context);
    window.resize(1200, 1400);
    window.show();
    settle();
    const EmployeeRecord admin = [&] {
        TraceCapture quiet;
        return *Database(db_path).select(1);
    }();

    sqlite_scan(db_path);
    std::vector<double> scans;
    std::vector<double> builds;
    std::vector<double> keystrokes;
    std::size_t rows = 0;
    std::size_t fewest = static_cast<std::size_t>(-1);
    std::size_t most = 0;
    for (int i = 0; i < kRuns; ++i) {
        scans.push_back(sqlite_scan(db_path));
        QueryData* page = nullptr;
        {
            TraceCapture quiet;
            builds.push_back(millis([&] {
                page = new QueryData(window, admin);
                settle();
            }));
        }
        rows = static_cast<std::size_t>(page->model()->rowCount());

        // The search the keys below replace, untimed.
        QLineEdit* entry = page->search_entry();
        entry->setFocus();
        entry->setText(QString::fromLatin1(kPreviousSearch.data(),
                                           static_cast<qsizetype>(kPreviousSearch.size())));
        type_key(entry, {Qt::Key_Shift, ""});
        settle();
        for (const Key& key : kKeys) {
            keystrokes.push_back(millis([&] {
                type_key(entry, key);
                settle();
            }));
            fewest = std::min(fewest, page->search_results().size());
            most = std::max(most, page->search_results().size());
        }

        window.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    const double peak_mb = static_cast<double>(test::peak_rss_kb()) / 1024.0;

    const Figure scan = figure_of(scans);
    std::printf("\nRecord list page, %zu rows shown; ms, median [min .. max] of %d runs "
                "(keystrokes: %d runs of %zu keys)\n",
                rows, kRuns, kRuns, std::size(kKeys));
    std::printf("%-56s %9.1f [%8.1f .. %8.1f]\n", "sqlite3 DBFILE 'SELECT * FROM employees'",
                scan.median, scan.min, scan.max);
    print_row("page built, first fill, laid out and painted", figure_of(builds), scan.median, 1.5);
    print_row("search keystroke, all fields, " + std::to_string(fewest) + " to " +
                  std::to_string(most) + " highlighted",
              figure_of(keystrokes), scan.median, 1.5);
    const double memory_target = row_count > 100000 ? 400 : 120;
    std::printf("%-56s %9.1f MB  target <= %.0f MB %s\n", "peak memory, page open after searches",
                peak_mb, memory_target, peak_mb <= memory_target ? "met" : "MISSED");
    std::printf("%-56s %9.1f MB\n", "peak memory before the page was built", seeded_mb);
    return 0;
}

// Runs this program again for one size and waits for it.
int run_child(const char* self, std::int64_t rows) {
    std::string program = self;
    std::string flag = "--rows";
    std::string count = std::to_string(rows);
    char* argv[] = {program.data(), flag.data(), count.data(), nullptr};
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
        std::perror("bench_query_page");
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--rows") == 0)
        return run_case(argc, argv, std::strtoll(argv[2], nullptr, 10));
    int status = 0;
    for (std::int64_t rows : {100'000, 1'000'000})
        status |= run_child(argv[0], rows);
    return status;
}
