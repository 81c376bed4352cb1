/*
 * Runs benchmarks inside the whole application and judges them against declared goals. DeclareGoal
 * fills a process-wide goal list. During the run, GoalReporter copies each successful iteration
 * run's counter, named by the goal's unit, into that list and marks goals whose runs failed. At
 * the end PrintGoals prints one line per goal, judged on the median. RunBenchmarks fixes the
 * order: application, silent dialogs and forms first, then library initialisation, the
 * pending-goals file, the runs and the final lines. Helpers supply a pseudo-terminal line, window
 * painting and screen grabs, simulated live replies and table fixtures.
 */
#include "bench/BenchApp.h"

#include "app/KOVA.h"
#include "app/LiveData.h"
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "support/Pty.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QTextStream>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>
#include <unistd.h>
#include <vector>

namespace {
// Every dialog returns at once: messages are dropped, questions are answered no, and file dialogs
// give an empty name, so no run waits for a user.
class QuietDialogs final : public TDialogs {
public:
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
};

// Each declared goal has one entry; Figures receives one value per successful repetition.
struct GoalFigures {
    Goal Target;
    std::vector<double> Figures;
    std::vector<double> Percentile90; // beside the figures, for goals judged on samples
    bool CheckFailed = false; // a run of its benchmark failed its check
};

// The counter that carries a run's 90th percentile beside its figure.
std::string Percentile90Counter(const Goal& goal) { return goal.Unit.toStdString() + "_p90"; }

// A function-local static exists before any file's static initialiser calls DeclareGoal, whatever
// the order in which files are initialised.
QList<GoalFigures>& Goals()
{
    static QList<GoalFigures> goals;
    return goals;
}

// It is set by FailCheck and by any errored run the reporter sees, and it decides the exit status.
bool checkFailed = false;

QString LimitText(const Goal& goal)
{
    // AtMost with limit 5 and unit "pct" gives "<= 5 pct"; the limit is written with up to six
    // significant digits.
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
    // An odd count takes the middle value, and an even count averages the two middle ones:
    // {4,1,3,2} gives 2.5. Callers pass only non-empty lists.
    return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

// The nearest-rank 90th percentile.
double Percentile90(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // With 5 samples the rank is (45+9)/10 = 5, the largest value; with 20 samples it is 18, the
    // 18th smallest.
    const size_t rank = (samples.size() * 9 + 9) / 10; // ceil(0.9 n)
    return samples[std::max<size_t>(rank, 1) - 1];
}

QString Where(const Goal& goal) { return goal.Display.isEmpty() ? DisplayName() : goal.Display; }

// The goals that this run of the program measures: those whose benchmark the
// filter selects (a filter that starts with "-" leaves them out).
bool Selected(const Goal& goal)
{
    // An empty filter or "all" selects every goal.
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all")
        return true;
    const bool negative = filter[0] == '-';
    if (negative)
        filter.erase(0, 1);
    // The filter is a regular expression searched anywhere in the benchmark name. A leading "-"
    // inverts the result, so "-Upload" leaves out UploadOverhead.
    const bool found = std::regex_search(std::string(goal.Benchmark), std::regex(filter));
    return found != negative;
}

// The goals of this run, one a line, for the bench script: a program that
// ends abnormally leaves the file behind, and the script then gives each of
// its goals a line that says so. A program that reaches its final lines
// removes it.
void WritePendingGoals()
{
    const QString path = qEnvironmentVariable("KOVA_BENCH_PENDING");
    // Without the variable, or when the file will not open, no file is written.
    if (path.isEmpty())
        return;
    QFile pending(path);
    if (!pending.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    for (const GoalFigures& entry : Goals())
        if (Selected(entry.Target))
            pending.write(QStringLiteral("%1\t%2, %3\n")
                              .arg(entry.Target.Name, LimitText(entry.Target), Where(entry.Target))
                              .toUtf8());
}

// One line per goal; also appended to the file that KOVA_BENCH_GOALS names,
// which the bench script prints once every program has run.
void PrintGoals()
{
    QFile collected(qEnvironmentVariable("KOVA_BENCH_GOALS"));
    // An unset variable gives an empty file name, so nothing is collected; lines are appended
    // after those of earlier programs.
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
        const QString beside = entry.Percentile90.empty()
            ? QString()
            : QStringLiteral(", 90th percentile %1 %2").arg(Median(entry.Percentile90), 0, 'g', 4).arg(entry.Target.Unit);
        const QString line = QStringLiteral("%1: %2 %3%4 (median of %5, goal %6, %7): %8")
                                 .arg(entry.Target.Name)
                                 .arg(median, 0, 'g', 4)
                                 .arg(entry.Target.Unit, beside)
                                 .arg(entry.Figures.size())
                                 .arg(LimitText(entry.Target), Where(entry.Target),
                                      Met(entry.Target, median) ? QStringLiteral("met") : QStringLiteral("not met"));
        std::printf("%s\n", qPrintable(line));
        if (collect)
            collected.write(line.toUtf8() + '\n');
    }
    // Output is flushed before the pending file goes, so the lines are out before the program is
    // marked as finished.
    std::fflush(stdout);
    if (const QString pending = qEnvironmentVariable("KOVA_BENCH_PENDING"); !pending.isEmpty())
        QFile::remove(pending);
}


// The console's report, which also takes each repetition's figure for its goal.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            // Every registration shares one name, so a failure in any repetition marks every goal
            // measured by that function.
            if (run.error_occurred) {
                checkFailed = true;
                for (GoalFigures& entry : Goals())
                    if (run.run_name.function_name == entry.Target.Benchmark)
                        entry.CheckFailed = true;
            }
            // Only iteration runs without error give figures; aggregate rows are skipped.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (GoalFigures& entry : Goals()) {
                if (run.run_name.function_name != entry.Target.Benchmark)
                    continue;
                // The counter is looked up by the goal's unit, as RecordGoal stores it; a run
                // without that counter adds nothing.
                const auto counter = run.counters.find(entry.Target.Unit.toStdString());
                if (counter == run.counters.end())
                    continue;
                entry.Figures.push_back(counter->second.value);
                if (const auto p90 = run.counters.find(Percentile90Counter(entry.Target)); p90 != run.counters.end())
                    entry.Percentile90.push_back(p90->second.value);
            }
        }
        // The base class still prints the console table.
        ConsoleReporter::ReportRuns(reports);
    }
};
} // namespace

Goal DeclareGoal(const Goal& goal)
{
    const bool known = std::any_of(Goals().begin(), Goals().end(),
                                   [&](const GoalFigures& entry) { return entry.Target.Name == goal.Name; });
    // A duplicate name keeps its first declaration. The goal is returned so that it can initialise
    // a static constant.
    if (!known)
        Goals().append(GoalFigures{goal, {}, {}});
    return goal;
}

void RecordGoal(benchmark::State& state, const Goal& goal, double figure)
{
    // Declaring again lets a goal that was never declared statically still get its line.
    DeclareGoal(goal);
    state.counters[goal.Unit.toStdString()] = figure;
    state.SetLabel(QStringLiteral("goal %1").arg(LimitText(goal)).toStdString());
}

void RecordGoalSamples(benchmark::State& state, const Goal& goal, std::vector<double> samples)
{
    // An empty list fails the check instead of taking a median of nothing.
    if (samples.empty())
        return FailCheck(state, QStringLiteral("no samples"));
    // The percentile is taken before the samples are moved into Median.
    state.counters[Percentile90Counter(goal)] = Percentile90(samples);
    RecordGoal(state, goal, Median(std::move(samples)));
}

bool RegisterGoalBenchmark(const char* name, void (*function)(benchmark::State&),
                           void (*configure)(BenchmarkOptions*))
{
    // configure is applied to each of the GoalRepetitions registrations.
    for (int i = 0; i < GoalRepetitions; ++i)
        configure(benchmark::RegisterBenchmark(name, function));
    return true;
}

void FailCheck(benchmark::State& state, const QString& why)
{
    checkFailed = true;
    // SkipWithError makes the run reach the reporter with error_occurred set, which marks the
    // goal.
    state.SkipWithError(qPrintable(QStringLiteral("check failed: ") + why));
}

QString DisplayName()
{
    // Qt's "xcb" platform draws on an X server.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? QStringLiteral("on a virtual X display")
                                                                   : QStringLiteral("offscreen, no virtual X display");
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages; it is multiplied by the page size.
    // The result is 0 when the file cannot be read.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

LineEnd::LineEnd()
{
    // The pseudo-terminal's handles are kept for the object's lifetime and closed by the
    // destructor.
    const PtyEnds ends = OpenPty();
    master_ = ends.master;
    slave_ = ends.slave;
    port_ = ends.port;
}

LineEnd::~LineEnd() { ClosePty({master_, slave_, port_}); }

bool LineEnd::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    // A write that makes no progress is retried every 100 µs. Any progress resets the count, so
    // 10000 refusals in a row, about a second, give up and return false.
    for (int refused = 0; done < bytes.size() && refused < 10000;) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            refused = 0;
        } else {
            ++refused;
            usleep(100);
        }
    }
    return done == bytes.size();
}

void LineEnd::Drain()
{
    char buf[4096];
    // It reads until read returns no bytes or fails.
    while (::read(master_, buf, sizeof buf) > 0) {
    }
}

void ShowAndPaint(QWidget* window)
{
    window->show();
    // A window on an X display is shown once the server says so.
    const QDeadlineTimer deadline(5000);
    // It waits up to 5 s for exposure, handling events in 10 ms slices; the repaint then happens
    // whether or not exposure came.
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window->repaint();
    QCoreApplication::processEvents();
}

QImage OnScreen(QWidget* window)
{
    // A second round runs the events posted while the first was handled, before the grab.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

void GreetMainWindow()
{
    // The greeting is fed only once, and the link's timers are stopped so that the benchmark
    // drives the link itself.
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
        // The top two bits give 0 to 3, and %3 maps them to 0, 1, 2, 0; subtracting 1 gives a move
        // of -1, 0 or +1.
        const int move = int(random_ >> 30) % 3 - 1;
        return std::clamp(value + move, 0, last);
    };
    // The clamp keeps the column within 0 to 34 and the row within 0 to 24.
    column_ = step(column_, 34);
    row_ = step(row_, 24);
    // For i = 0 the first fields are 20, 300 and 800. Field 9, i/50%2, flips every 50 replies.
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
    // Each expected text is built the same way LiveDataReply formats that field.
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
    // Corrected means Label10 is lime and Label8 white; otherwise the colours are reversed.
    const bool corrected = fields[9].toInt() == 1;
    const QColor lime(0, 255, 0);
    QLabel* const active = corrected ? Form1->Label10 : Form1->Label8;
    QLabel* const other = corrected ? Form1->Label8 : Form1->Label10;
    if (active->palette().color(QPalette::Window) != lime || other->palette().color(QPalette::Window) != Qt::white)
        return QStringLiteral("the active output's caption is not the lime one");
    return {};
}

void PrepareEditor()
{
    Form4->CheckBox2->setChecked(false);
    Form4->CheckBox1->setChecked(false);
    ReadTable();
    ShowAndPaint(Form4);
}

void ShowTracingEditor()
{
    GreetMainWindow();
    PrepareEditor();
    Form4->CheckBox1->setChecked(true);
    QCoreApplication::processEvents();
}

bool ShowTracingEditorOn(benchmark::State& state, LineEnd& line)
{
    // The port is closed first, so that it reopens on the terminal's name.
    Form1->CommPortDriver1->ClosePort();
    Form1->CommPortDriver1->PortName = line.Port();
    if (!line.IsValid() || !Form1->CommPortDriver1->OpenPort()) {
        FailCheck(state, QStringLiteral("no pseudo-terminal for the port"));
        return false;
    }
    ShowTracingEditor();
    line.Drain(); // the map read's command
    return true;
}

QList<QPoint> AquaCellsOnScreen()
{
    QTableWidget* grid = Form4->StringGrid1;
    const QImage screen = OnScreen(Form4);
    // visualRect is relative to the viewport, so each cell rectangle is moved into window
    // coordinates for the grab.
    const QPoint origin = grid->viewport()->mapTo(Form4, QPoint(0, 0));
    QList<QPoint> cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QRect rect = grid->visualRect(grid->model()->index(r, c)).translated(origin);
            // One pixel 2 px inside the cell's bottom-left corner must be exactly (0,255,255).
            if (screen.pixelColor(rect.left() + 2, rect.bottom() - 2) == QColor(0, 255, 255))
                cells.append(QPoint(c, r));
        }
    return cells;
}

// Column 2, row 3 gives (14 + 33) % 250 = 47.
QByteArray TableValue(int column, int row) { return QByteArray::number((column * 7 + row * 11) % 250); }

QByteArray ColumnReply(int column)
{
    // The reply is "e", the column, then MapRows values, ending with "~".
    QByteArray reply = "e" + QByteArray::number(column);
    for (int row = 0; row < MapRows; ++row)
        reply += "," + TableValue(column, row);
    return reply + "~";
}

void ReadTable()
{
    // The editor's read starts first, then every column's reply is fed through the dispatcher as
    // the device would send it.
    Form4->Button2Click();
    for (int c = 0; c < MapColumns; ++c)
        Form1->CommPortDriver1ReceiveData(ColumnReply(c));
}

int RunBenchmarks(int argc, char** argv)
{
    // The platform defaults to offscreen only when the caller has not chosen one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KOVA_EXTRA_PORTS", "");
    TApplication application(argc, argv);
    InitApplication();
    QuietDialogs dialogs;
    SetDialogs(&dialogs);
    CreateForms();
    // The library is initialised before the pending file is written, because Selected reads the
    // filter that Initialize parses.
    benchmark::Initialize(&argc, argv);
    WritePendingGoals();
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The dialogs are uninstalled before the local QuietDialogs is destroyed.
    SetDialogs(nullptr);
    PrintGoals();
    // The exit status is 1 when any check failed in any run.
    return checkFailed ? 1 : 0;
}
