// Every action of the record list page at 100,000 and at 1,000,000 employees, beside the sqlite3
// shell scanning the same file: opening the page from the home menu (the first time in a run of
// the program, and again with the store unchanged), the first search after opening it, search
// keystrokes (about half of the rows matching, a rare match, and keys that leave 0 or 1
// characters), a click on a row, a double
// click until the detail dialog is idle, closing the dialog (the window's activation refills
// the list), Delete, Reverse, Export All (the press until the save chooser asks, and the chooser's
// answer until the file is in place), and Back. Each action is timed from the event that starts
// it until the events it posted (layout, painting, deferred deletes) have run. The shell's scans
// and the page's runs take turns; each figure is the median of its runs with min and max. The
// program's peak memory is shown for each action (the most the process held while it ran) and
// for the whole run.
//
// The stored values are of realistic length, about a tenth of their bytes outside ASCII.
//
// Each size runs in a fresh process of its own, so that its peak memory is its own:
//   bench_query_page               both sizes, one after the other
//   bench_query_page --rows N      N rows only
//   BENCH_RUNS=n                   runs of each action (default 6)

#include "core/rules/sample_records.h"
#include "core/store/database.h"
#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/home_page.h"
#include "gui/pages/query_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/shell/app.h"
#include "gui/shell/application.h"
#include "gui/shell/page_builder.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/record_table_model.h"
#include "gui/window/main_window.h"
#include "gui/window/navigation.h"
#include "support/core/trace_capture.h"
#include "support/process_memory.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

extern char** environ;

using namespace qm;
using namespace qm::gui;

namespace {

const AdminCredentials kAdmin{"bench-admin", "admin@example.test"};
using Clock = std::chrono::steady_clock;

// The skills of about half of the rows, chosen at random, hold this word; the search box
// starts with its first two letters, and the keys below keep about half of the rows matching.
constexpr std::string_view kWord = "Quillwork";
// One row in about 2,000 holds this word in its skills.
constexpr std::string_view kRareWord = "Zephyrine";

struct Key {
    Qt::Key key;
    const char* text;
};
// "qui", "quil", "quill", then back to "quil", "qui", "qu".
const Key kHalfKeys[] = {{Qt::Key_I, "i"},        {Qt::Key_L, "l"},        {Qt::Key_L, "l"},
                         {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};
// From "zeph": "zephy", "zephyr", then back to "zephy", "zeph".
const Key kRareKeys[] = {
    {Qt::Key_Y, "y"}, {Qt::Key_R, "r"}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};

constexpr std::string_view kInsert =
    "INSERT INTO employees ([employee_id], [employee_name], [password], [position], [ssn], "
    "[home_address], [email], [phone_number], [skills]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";

// Every chooser answers with the path it is given, and notes when it was asked and answered.
class BenchDialogs : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    ChooserResult save_record_file(QWidget*, const QString&) override {
        asked = Clock::now();
        if (save_path.isEmpty())
            return ChooserResult::cancelled();
        answered = Clock::now();
        return ChooserResult::chosen(save_path);
    }
    ChooserResult open_record_file(QWidget*, const QString&, const QString&) override {
        return ChooserResult::cancelled();
    }
    std::optional<AdminCredentials> ask_admin_credentials(QWidget*) override { return kAdmin; }

    QString save_path;
    Clock::time_point asked, answered;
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

// Names, streets and skills as people outside the English-speaking world write them, so that
// about a tenth of the stored bytes are not ASCII.
const char* const kForeignNames[] = {
    "José Núñez",     "Zoë Brontë",  "Łukasz Wróbel", "Σοφία Παπαδάκη",   "Ørjan Søreide",
    "Анна Кузнецова", "Jürgen Weiß", "Ayşe Yılmaz",   "Nguyễn Thị Hương", "François Lefèvre"};
const char* const kStreets[] = {"Hauptstraße",      "Rue de l'Église", "Calle Peñalosa",
                                "Οδός Ερμού",       "Øvre Slottsgate", "Dorfstraße",
                                "Avenida São João", "Kärntner Straße", "Ulica Długa",
                                "Проспект Мира",    "Οδός Αθηνάς",     "Market Street"};
const char* const kForeignSkills[] = {"Buchhaltung\n", "Gestión de proyectos\n", "Λογιστική\n",
                                      "Übersetzung\n", "Сварка\n"};

struct Fill {
    std::size_t bytes = 0;
    std::size_t foreign_bytes = 0;
};

// The administrator plus employees 2 .. rows, shaped like the sample records.
Fill fill_store(const std::string& path, std::int64_t rows) {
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
    Fill fill;
    Database db(path);
    for (std::int64_t id = 2; id <= rows; ++id) {
        const auto k = static_cast<std::size_t>(id);
        const std::string name = random() % 2 == 0
                                     ? kForeignNames[random() % std::size(kForeignNames)]
                                     : strip(names[k % names.size()]);
        std::string skill = random() % 5 < 2 ? kForeignSkills[random() % std::size(kForeignSkills)]
                                             : positions[(k * 7) % positions.size()];
        if (random() % 2000 == 0)
            skill = join({kRareWord, ", ", skill});
        else if (random() % 2)
            skill = join({kWord, ", ", skill});
        const std::vector<Value> values = {
            id,
            name,
            letters(10),
            positions[k % positions.size()],
            join({digits(2), "-", digits(3), "-", digits(4)}),
            join({std::to_string(1000 + id % 9000), " ", kStreets[random() % std::size(kStreets)]}),
            join({letters(8), "@", letters(6), ".com"}),
            join({"(", digits(3), ") ", digits(3), "-", digits(4)}),
            skill};
        for (const Value& v : values)
            if (const auto* s = std::get_if<std::string>(&v)) {
                fill.bytes += s->size();
                for (char c : *s)
                    fill.foreign_bytes += static_cast<unsigned char>(c) >= 0x80;
            }
        db.execute(kInsert, values);
    }
    db.commit();
    return fill;
}

double millis_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double millis(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return millis_between(start, Clock::now());
}

struct Figure {
    double median, min, max;
};
Figure figure_of(std::vector<double> v) {
    if (v.empty())
        return {0, 0, 0};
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// Runs events until `done` holds, then settles; exits when it never does.
void settle_until(const std::function<bool()>& done, const char* what) {
    const auto give_up = Clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (Clock::now() > give_up) {
            std::fprintf(stderr, "bench_query_page: gave up waiting for %s\n", what);
            std::exit(1);
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    settle();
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

// The entry holds `text`, searched for once, untimed.
void set_search(QLineEdit* entry, std::string_view text) {
    entry->setFocus();
    entry->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    type_key(entry, {Qt::Key_Shift, ""});
    settle();
}

QPoint row_centre(QTreeView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

// The figures of one action: its times and the most memory the process held while it ran.
struct Action {
    std::string name;
    double target_ms = 0;
    std::vector<double> times;
    long peak_kb = 0;
    // The number of rows highlighted, for a search.
    std::size_t fewest = static_cast<std::size_t>(-1), most = 0;
};

class Bench {
public:
    Bench(std::int64_t row_count, const std::string& db_path, const QString& export_path)
        : m_rows(row_count), m_db_path(db_path), m_export_path(export_path) {}

    void run_once();
    void print(const Figure& scan) const;

private:
    // Times `work` as the named action, with the peak memory it reached.
    void timed(const std::string& name, double target, const std::function<void()>& work);
    void add_time(const std::string& name, double target, double ms, long peak_kb);
    Action& action(const std::string& name, double target);
    QueryData* page() const {
        return m_window->findChild<QueryData*>(QString(), Qt::FindDirectChildrenOnly);
    }
    Home* home() const { return m_window->findChild<Home*>(QString(), Qt::FindDirectChildrenOnly); }
    void open_page(const std::string& name, double target);
    void keystrokes(const std::string& name, double target, std::string_view start,
                    std::span<const Key> keys);
    void click_and_dialog();
    void delete_reverse_export();
    void press(QPushButton* button);

    std::int64_t m_rows;
    std::string m_db_path;
    QString m_export_path;
    std::unique_ptr<BenchDialogs> m_dialogs;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<MainWindow> m_window;
    EmployeeRecord m_admin;
    std::vector<Action> m_actions;
    // The rows the page showed last.
    std::size_t m_shown = 0;
    // Rows past the seeded identifiers (2 to 502), so that opening the page again adds none back.
    int m_next_row = 1000;
};

Action& Bench::action(const std::string& name, double target) {
    for (Action& a : m_actions)
        if (a.name == name)
            return a;
    m_actions.push_back({name, target, {}, 0});
    return m_actions.back();
}

void Bench::add_time(const std::string& name, double target, double ms, long peak_kb) {
    Action& a = action(name, target);
    a.times.push_back(ms);
    a.peak_kb = std::max(a.peak_kb, peak_kb);
}

void Bench::timed(const std::string& name, double target, const std::function<void()>& work) {
    test::reset_peak_rss();
    const double ms = millis(work);
    add_time(name, target, ms, test::peak_rss_kb());
}

void Bench::press(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void Bench::open_page(const std::string& name, double target) {
    TraceCapture quiet;
    timed(name, target, [&] {
        press(home()->query_button());
        settle_until([&] { return page() != nullptr; }, "the list page");
    });
}

void Bench::keystrokes(const std::string& name, double target, std::string_view start,
                       std::span<const Key> keys) {
    QLineEdit* entry = page()->search_entry();
    set_search(entry, start);
    for (const Key& key : keys) {
        timed(name, target, [&] {
            type_key(entry, key);
            settle();
        });
        Action& a = action(name, target);
        a.fewest = std::min(a.fewest, page()->search_results().size());
        a.most = std::max(a.most, page()->search_results().size());
    }
}

void Bench::click_and_dialog() {
    QTreeView* view = page()->tree();
    const QPoint at = row_centre(view, m_next_row);
    settle();
    timed("a click on a row", 50, [&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        settle();
    });
    {
        TraceCapture quiet;
        timed("a double click until the detail dialog is idle", 200, [&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            settle_until([&] { return page()->dialog() && page()->dialog()->isVisible(); },
                         "the detail dialog");
        });
    }
    Query* dialog = page()->dialog();
    if (!dialog)
        std::exit(1);
    settle_until([&] { return QApplication::activeWindow() == dialog; }, "the dialog's activation");
    timed("closing the dialog (the activation refill)", 100, [&] {
        dialog->close();
        settle_until(
            [&] {
                return !page()->dialog() && QApplication::activeWindow() == m_window.get() &&
                       page()->delete_button()->isHidden();
            },
            "the refill after the dialog");
    });
}

void Bench::delete_reverse_export() {
    QTreeView* view = page()->tree();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row_centre(view, m_next_row));
    settle();
    const std::int64_t before = page()->model()->rowCount();
    {
        TraceCapture quiet;
        timed("Delete", 150, [&] {
            press(page()->delete_button());
            settle();
        });
    }
    if (page()->model()->rowCount() != before - 1) {
        std::fprintf(stderr, "bench_query_page: Delete removed no row\n");
        std::exit(1);
    }
    ++m_next_row;
    for (int i = 0; i < 2; ++i)
        timed("Reverse", 100, [&] {
            press(page()->reverse_button());
            settle();
        });

    // Export All, with its two halves timed apart.
    page()->unfocus_tree();
    page()->export_button()->show();
    settle();
    m_dialogs->save_path = m_export_path;
    TraceCapture quiet;
    test::reset_peak_rss();
    const auto pressed = Clock::now();
    press(page()->export_button());
    settle();
    const auto written = Clock::now();
    const long peak = test::peak_rss_kb();
    m_dialogs->save_path.clear();
    struct stat st {};
    if (::stat(m_export_path.toLocal8Bit().constData(), &st) != 0 || st.st_size == 0) {
        std::fprintf(stderr, "bench_query_page: Export All wrote no file\n");
        std::exit(1);
    }
    add_time("Export All: press until the chooser", 100, millis_between(pressed, m_dialogs->asked),
             peak);
    add_time("Export All: the chooser's answer until the file is in place", 1200,
             millis_between(m_dialogs->answered, written), peak);
    std::filesystem::remove(m_export_path.toStdString());
}

void Bench::run_once() {
    // A new run of the program: its own context and window.
    m_window.reset();
    m_context.reset();
    m_dialogs = std::make_unique<BenchDialogs>();
    m_context = std::make_unique<AppContext>(
        AppContext{Installation::fixed(QString::fromStdString(m_db_path), kAdmin), m_dialogs.get(),
                   QString::fromStdString(word_lists().string()), false});
    m_window = std::make_unique<MainWindow>(*m_context);
    m_window->set_page_builder(&build_page);
    m_window->resize(1200, 1400);
    m_window->show();
    settle();
    if (m_admin.empty()) {
        TraceCapture quiet;
        m_admin = *Database(m_db_path).select(1);
    }
    show_home(*m_window, m_admin);
    settle();

    open_page("open the list page from the home menu, first time", 0);
    // The first search over rows just read builds the index the later keystrokes scan.
    timed("the first search keystroke after the page opened", 100,
          [&] { set_search(page()->search_entry(), "qu"); });
    keystrokes("a search keystroke, about half matching", 100, "qu", kHalfKeys);
    keystrokes("a search keystroke, a rare match", 100, "zeph", kRareKeys);
    const Key erase[] = {{Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};
    keystrokes("a keystroke leaving 0-1 characters", 50, "qu", erase);
    click_and_dialog();
    delete_reverse_export();
    timed("Back", 50, [&] {
        press(page()->back_button());
        settle_until([&] { return home() != nullptr; }, "the home menu");
    });
    open_page("open the list page again, store unchanged", 300);
    m_shown = static_cast<std::size_t>(page()->model()->rowCount());
    press(page()->back_button());
    settle();
}

void Bench::print(const Figure& scan) const {
    std::printf("\nRecord list page, %zu rows shown; ms, median [min .. max] of each action's "
                "runs; peak: the most memory the process held during the action\n",
                m_shown);
    std::printf("%-62s %9.1f [%8.1f .. %8.1f]\n", "sqlite3 DBFILE 'SELECT * FROM employees'",
                scan.median, scan.min, scan.max);
    for (const Action& a : m_actions) {
        const Figure f = figure_of(a.times);
        std::string name = a.name;
        if (a.most > 0 || a.fewest == 0)
            name += " (" + std::to_string(a.fewest) + "-" + std::to_string(a.most) + " rows)";
        // The first opening's target is a multiple of the scan.
        const double target = a.target_ms > 0 ? a.target_ms : 1.2 * scan.median;
        const double limit = m_rows > 100000 || a.target_ms == 0 ? target : std::min(target, 50.0);
        std::printf("%-62s %9.1f [%8.1f .. %8.1f] %2zu runs, %5.2fx scan, peak %6.1f MB, "
                    "target <= %.0f ms %s\n",
                    name.c_str(), f.median, f.min, f.max, a.times.size(), f.median / scan.median,
                    static_cast<double>(a.peak_kb) / 1024.0, limit,
                    f.median <= limit ? "met" : "MISSED");
    }
}

int run_case(int argc, char** argv, std::int64_t row_count) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const std::string db_path = dir.filePath(QStringLiteral("database.db")).toStdString();
    Fill fill;
    {
        TraceCapture quiet;
        fill = fill_store(db_path, row_count);
    }
    const double seeded_mb = static_cast<double>(test::peak_rss_kb()) / 1024.0;
    const int runs = qEnvironmentVariableIsEmpty("BENCH_RUNS")
                         ? 6
                         : std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS"));

    Bench bench(row_count, db_path, dir.filePath(QStringLiteral("export.dat")));
    sqlite_scan(db_path);
    std::vector<double> scans;
    for (int i = 0; i < runs; ++i) {
        scans.push_back(sqlite_scan(db_path));
        bench.run_once();
    }
    bench.print(figure_of(scans));
    const double peak_mb = static_cast<double>(test::peak_rss_kb()) / 1024.0;
    std::printf("%-62s %9.1f MB (the last action's; each action's is above)\n", "peak memory",
                peak_mb);
    std::printf("%-62s %9.1f MB\n", "peak memory before the page was built", seeded_mb);
    std::printf("%-62s %9.1f MB of text, %.1f%% of its bytes not ASCII\n", "stored values",
                static_cast<double>(fill.bytes) / 1e6,
                100.0 * static_cast<double>(fill.foreign_bytes) /
                    static_cast<double>(std::max<std::size_t>(fill.bytes, 1)));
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
