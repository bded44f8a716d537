// The CPU an idle program spends on a focused input holding a long value: the Employee Name
// entry and the Skills box, each with 100,000 and 1,000,000 characters of which about a tenth
// are not ASCII, in words (the skills on lines) or in one run without a space (a pasted blob),
// left alone while its cursor blinks. One iteration is one second of the idle event loop; the CPU
// column is what that second cost. "program:0" rows have the toolkit blink the cursor (drawing the
// text again at each blink), "program:1" rows the program's own blink.

#include "gui_bench_main.h"

#include "gui/widgets/caret_blink.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/text_box.h"

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <climits>
#include <memory>

using namespace qm::gui;

namespace {

// Words of 3 to 9 letters, about one character in ten outside ASCII, as a long skills text
// or name pasted from elsewhere reads (on lines of about sixty characters, with `lines`); or
// the same letters without the spaces.
QString realistic_text(qsizetype length, bool words, bool lines) {
    static const char16_t kOther[] = u"äöüßéèçñøåłžčőΩλЖд";
    QString text;
    text.reserve(length);
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    while (text.size() < length) {
        const std::uint32_t word = 3 + next(7);
        for (std::uint32_t i = 0; i < word && text.size() < length; ++i)
            text += next(10) == 0 ? QChar(kOther[next(18)]) : QChar(u'a' + next(26));
        if (words && text.size() < length)
            text += lines && text.size() % 60 < 10 ? u'\n' : u' ';
    }
    return text;
}

// The event loop for that long, as an idle program runs it.
void run_event_loop_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Input> void idle_cursor(benchmark::State& state) {
    const auto length = static_cast<qsizetype>(state.range(0));
    const bool words = state.range(1) != 0;
    const bool program = state.range(2) != 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* input = new Input(&window);
    layout->addWidget(input);
    if (!program)
        input->caret_blink().set_long_from(LLONG_MAX);
    window.resize(800, 500);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        state.SkipWithError("the window never became active");
        return;
    }
    input->setFocus();
    if constexpr (std::is_same_v<Input, TextBox>) {
        input->set_content(realistic_text(length, words, true));
        // As after a paste, the text is scrolled to the cursor at its end.
        run_event_loop_for(100);
        input->ensureCursorVisible();
    } else {
        input->setText(realistic_text(length, words, false));
    }
    // The first blinks take the picture; what is measured is the idle state after them.
    run_event_loop_for(1500);
    for (auto _ : state)
        run_event_loop_for(1000);
}

void caret_rows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"chars", "words", "program"});
    for (int length : {100000, 1000000})
        for (int words : {1, 0})
            for (int program : {0, 1})
                b->Args({length, words, program});
    b->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

} // namespace

BENCHMARK(idle_cursor<LineEntry>)->Name("idle_cursor/employee_name")->Apply(caret_rows);
BENCHMARK(idle_cursor<TextBox>)->Name("idle_cursor/skills")->Apply(caret_rows);

QM_GUI_BENCH_MAIN()
