#include "bench/BenchApp.h"

#include "app/KOVA.h"
#include "app/LiveData.h"
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
class QuietDialogs final : public TDialogs {
public:
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
};

struct GoalFigures {
    Goal Target;
    std::vector<double> Figures;
    bool CheckFailed = false; // a run of its benchmark failed its check
};

QList<GoalFigures>& Goals()
{
    static QList<GoalFigures> goals;
    return goals;
}

bool checkFailed = false;

QString LimitText(const Goal& goal)
{
    const char* sense = goal.Sense == GoalSense::AtMost ? "<=" : goal.Sense == GoalSense::Below ? "<" : ">=";
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(sense)).arg(goal.Limit, 0, 'g', 6).arg(goal.Unit);
}

bool Met(const Goal& goal, double figure)
{
    switch (goal.Sense) {
    case GoalSense::AtMost: return figure <= goal.Limit;
    case GoalSense::Below: return figure < goal.Limit;
    case GoalSense::AtLeast: return figure >= goal.Limit;
    }
    return false;
}

double Median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

// One line per goal; also appended to the file that KOVA_BENCH_GOALS names,
// which the bench script prints once every program has run.
void PrintGoals()
{
    QFile collected(qEnvironmentVariable("KOVA_BENCH_GOALS"));
    const bool collect = !collected.fileName().isEmpty() && collected.open(QIODevice::Append | QIODevice::Text);
    for (const GoalFigures& entry : Goals()) {
        if (entry.Figures.empty()) {
            // Not run (another benchmark was asked for), or its check failed every time.
            if (entry.CheckFailed) {
                const QString line = QStringLiteral("%1: no figure, its check failed (goal %2): not met")
                                         .arg(entry.Target.Name, LimitText(entry.Target));
                std::printf("%s\n", qPrintable(line));
                if (collect)
                    collected.write(line.toUtf8() + '\n');
            }
            continue;
        }
        const double median = Median(entry.Figures);
        const QString line = QStringLiteral("%1: %2 %3 (median of %4, goal %5, %6): %7")
                                 .arg(entry.Target.Name)
                                 .arg(median, 0, 'g', 4)
                                 .arg(entry.Target.Unit)
                                 .arg(entry.Figures.size())
                                 .arg(LimitText(entry.Target),
                                      entry.Target.Display.isEmpty() ? DisplayName() : entry.Target.Display,
                                      Met(entry.Target, median) ? QStringLiteral("met") : QStringLiteral("not met"));
        std::printf("%s\n", qPrintable(line));
        if (collect)
            collected.write(line.toUtf8() + '\n');
    }
    std::fflush(stdout);
}


// The console's report, which also takes each repetition's figure for its goal.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.error_occurred) {
                checkFailed = true;
                for (GoalFigures& entry : Goals())
                    if (run.run_name.function_name == entry.Target.Benchmark)
                        entry.CheckFailed = true;
            }
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (GoalFigures& entry : Goals()) {
                const auto counter = run.counters.find(entry.Target.Unit.toStdString());
                if (run.run_name.function_name == entry.Target.Benchmark && counter != run.counters.end())
                    entry.Figures.push_back(counter->second.value);
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
};
} // namespace

Goal DeclareGoal(const Goal& goal)
{
    const bool known = std::any_of(Goals().begin(), Goals().end(),
                                   [&](const GoalFigures& entry) { return entry.Target.Name == goal.Name; });
    if (!known)
        Goals().append(GoalFigures{goal, {}});
    return goal;
}

void RecordGoal(benchmark::State& state, const Goal& goal, double figure)
{
    DeclareGoal(goal);
    state.counters[goal.Unit.toStdString()] = figure;
    state.SetLabel(QStringLiteral("goal %1").arg(LimitText(goal)).toStdString());
}

void FailCheck(benchmark::State& state, const QString& why)
{
    checkFailed = true;
    state.SkipWithError(qPrintable(QStringLiteral("check failed: ") + why));
}

QString DisplayName()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ? QStringLiteral("on a virtual X display")
                                                                   : QStringLiteral("offscreen, no virtual X display");
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

void ShowAndPaint(QWidget* window)
{
    window->show();
    window->repaint();
    QCoreApplication::processEvents();
}

void GreetMainWindow()
{
    if (!Form1->Greeted)
        Form1->CommPortDriver1ReceiveData("q1.5,10427,100~");
    Form1->Timer1->setEnabled(false);
    Form1->Timer2->setEnabled(false);
    ShowAndPaint(Form1);
}

QByteArray RunningEngine::NextReply()
{
    const int i = count_++;
    // A small linear congruential walk: each reply moves the cell by -1, 0 or +1 each way.
    auto step = [this](int value, int last) {
        random_ = random_ * 1664525u + 1013904223u;
        const int move = int(random_ >> 30) % 3 - 1;
        return std::clamp(value + move, 0, last);
    };
    column_ = step(column_, 34);
    row_ = step(row_, 24);
    fields_ = {QByteArray::number(20 + i * 7 % 231),     QByteArray::number(300 + i * 37 % 4500),
               QByteArray::number(800 + i * 53 % 6400),  QByteArray::number(i * 11 % 256),
               QByteArray::number(i * 13 % 256),         QByteArray::number(column_),
               QByteArray::number(row_),                 QByteArray::number(i * 3 % 101),
               QByteArray::number(i % 1000),             QByteArray::number(i / 50 % 2),
               QByteArray::number(200 + i * 41 % 4700),  QByteArray::number(i * 5 % 80 - 20)};
    return "r" + fields_.join(',') + "~";
}

QString LivePanelMismatch(const QList<QByteArray>& fields)
{
    auto latin = [](const QByteArray& bytes) { return QString::fromLatin1(bytes); };
    const QList<std::pair<QLabel*, QString>> expected{
        {Form1->Label5, latin(fields[0])},
        {Form1->Label2, MillivoltsToVolts(fields[1])},
        {Form1->Label7, latin(fields[2])},
        {Form1->Label9, latin(fields[3])},
        {Form1->Label11, latin(fields[4])},
        {Form1->Label13, QStringLiteral("[%1,%2]").arg(latin(fields[5]), latin(fields[6]))},
        {Form1->Label27, latin(fields[7])},
        {Form1->Label16, latin(fields[11])},
        {Form1->Label25, OutVoltageText(fields[10])},
    };
    for (const auto& [label, text] : expected)
        if (label->text() != text)
            return QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(label->objectName(), label->text(), text);
    const bool corrected = fields[9].toInt() == 1;
    const QColor lime(0, 255, 0);
    QLabel* const active = corrected ? Form1->Label10 : Form1->Label8;
    QLabel* const other = corrected ? Form1->Label8 : Form1->Label10;
    if (active->palette().color(QPalette::Window) != lime || other->palette().color(QPalette::Window) != Qt::white)
        return QStringLiteral("the active output's caption is not the lime one");
    return {};
}

QByteArray TableValue(int column, int row) { return QByteArray::number((column * 7 + row * 11) % 250); }

QByteArray ColumnReply(int column)
{
    QByteArray reply = "e" + QByteArray::number(column);
    for (int row = 0; row < MapRows; ++row)
        reply += "," + TableValue(column, row);
    return reply + "~";
}

void ReadTable()
{
    Form4->Button2Click();
    for (int c = 0; c < MapColumns; ++c)
        Form1->CommPortDriver1ReceiveData(ColumnReply(c));
}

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
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    SetDialogs(nullptr);
    PrintGoals();
    return checkFailed ? 1 : 0;
}
