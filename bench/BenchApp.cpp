#include "bench/BenchApp.h"

#include "app/KOVA.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TApplication.h"

#include <benchmark/benchmark.h>

namespace {
class QuietDialogs final : public TDialogs {
public:
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
};
} // namespace

int RunBenchmarks(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KOVA_EXTRA_PORTS", "");
    TApplication application(argc, argv);
    InitApplication();
    QuietDialogs dialogs;
    SetDialogs(&dialogs);
    CreateForms();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetDialogs(nullptr);
    return 0;
}
