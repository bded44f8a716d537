// The e-mail check and the SSN and phone rules on contents of a thousand to a million
// characters: as pure rules, and as one key typed at the end of the real SSN and e-mail fields
// (press rule, Qt's own edit and layout, release rule). Each should grow in proportion to the
// length, which Google Benchmark's complexity fit reports.

#include "gui_bench_main.h"

#include "core/rules/field_masks.h"
#include "gui/dialogs/dialogs.h"
#include "gui/shell/app.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/form_flags.h"
#include "gui/widgets/ssn_field.h"

#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <string>

using namespace qm;
using namespace qm::gui;

namespace {

// Error boxes and choosers never open here.
class NoDialogs : public Dialogs {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    ChooserResult save_record_file(QWidget*, const QString&) override {
        return ChooserResult::cancelled();
    }
    ChooserResult open_record_file(QWidget*, const QString&, const QString&) override {
        return ChooserResult::cancelled();
    }
    std::optional<AdminCredentials> ask_admin_credentials(QWidget*) override { return {}; }
};

std::size_t length(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

std::u32string address(std::size_t n) {
    return std::u32string(n - 12, U'a') + U"@example.com";
}

void email_check(benchmark::State& state) {
    const std::u32string text = address(length(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(email_well_formed(text));
    state.SetComplexityN(state.range(0));
}

void ssn_press_and_release(benchmark::State& state) {
    const std::u32string digits(length(state), U'1');
    for (auto _ : state) {
        benchmark::DoNotOptimize(ssn_press_rule(digits, MaskKey::Backspace));
        benchmark::DoNotOptimize(ssn_char_limit(digits));
    }
    state.SetComplexityN(state.range(0));
}

void phone_press_and_release(benchmark::State& state) {
    const std::u32string digits(length(state), U'1');
    for (auto _ : state) {
        benchmark::DoNotOptimize(phone_press_rule(digits, MaskKey::Other));
        benchmark::DoNotOptimize(phone_char_limit(digits));
    }
    state.SetComplexityN(state.range(0));
}

// One digit typed at the end of a field holding `n` characters: the release rule of a full
// SSN field removes it again, so every iteration starts from the same content.
void type_one_key(QWidget* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

void ssn_field_key(benchmark::State& state) {
    NoDialogs dialogs;
    QWidget window;
    FormFlags flags(error_boxes(dialogs), &window);
    SsnField field(flags, &window);
    field.set_content(QString(state.range(0), QLatin1Char('1')));
    window.show();
    for (auto _ : state)
        type_one_key(&field);
    state.SetComplexityN(state.range(0));
}

void email_field_key(benchmark::State& state) {
    NoDialogs dialogs;
    QWidget window;
    FormFlags flags(error_boxes(dialogs), &window);
    EmailField field(flags, &window);
    field.set_content(QString::fromStdU32String(address(length(state))));
    window.show();
    for (auto _ : state) {
        type_one_key(&field);
        state.PauseTiming();
        field.backspace();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(email_check)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();
BENCHMARK(ssn_press_and_release)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();
BENCHMARK(phone_press_and_release)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();
BENCHMARK(ssn_field_key)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(email_field_key)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

QM_GUI_BENCH_MAIN()
