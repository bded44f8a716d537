#pragma once

// The entry point of a benchmark that builds the program's widgets: the program's own
// application object, on the offscreen platform unless QT_QPA_PLATFORM names another.

#include "gui/shell/application.h"

#include <benchmark/benchmark.h>

#define QM_GUI_BENCH_MAIN()                                                                        \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        qm::gui::Application app(argc, argv);                                                      \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
