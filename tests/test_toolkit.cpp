// Conversions, rounding, the error box text and the timer semantics.
#include "support/TestMain.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Guard.h"
#include "toolkit/Settings.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TChart.h"
#include "toolkit/TKeyPress.h"
#include "toolkit/TTimer.h"
#include "support/FakeDialogs.h"
#include "support/TextFiles.h"

#include <QCategoryAxis>
#include <QLineSeries>
#include <QLocale>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QValueAxis>

// Each private slot is one test, and the ones ending in _data supply the rows for the slot of the
// same name.
class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test, so clearing the fake dialogs here means each Errors()
    // comparison sees only the boxes that test opened.
    void init() { TestDialogs().Clear(); }

    // Each row gives the text, whether StrToInt must accept it, and the value it must return; the
    // value is not read for rejected rows.
    void wholeNumbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("500") << true << 500;
        QTest::newRow("sign") << QByteArray("-12") << true << -12;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        // Written through a long long, because the literal 2147483648 does not fit an int before
        // the minus is applied.
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483648LL);
        // One above the largest int must be rejected rather than wrap to a negative number.
        QTest::newRow("above max") << QByteArray("2147483648") << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        // A leading blank is rejected, so the text is not trimmed before it is parsed.
        QTest::newRow("blank") << QByteArray(" 5") << false << 0;
        QTest::newRow("decimal") << QByteArray("1.5") << false << 0;
        QTest::newRow("hex") << QByteArray("$10") << false << 0;
        QTest::newRow("letter") << QByteArray("x") << false << 0;
    }
    void wholeNumbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        if (valid) {
            QCOMPARE(StrToInt(text), value);
        } else {
            // A rejected text must raise EConvertError, and the message must quote the text
            // exactly as it was given.
            try {
                StrToInt(text);
                QFAIL("no error");
            } catch (const EConvertError& e) {
                QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
            }
        }
    }

    void decimalNumbersUseDotWhateverTheLocale()
    {
        // Keeps the previous default locale so it can be restored before the checks that follow,
        // which run under the usual locale.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(StrToFloat("1.5"), 1.5);
        QCOMPARE(StrToFloat("1.10"), 1.1);
        QCOMPARE(StrToFloat("2"), 2.0);
        QCOMPARE(StrToFloat("-0.25"), -0.25);
        // FloatToStr follows the German comma while FloatToStrDot keeps the dot; 7200 comes out
        // with no group separator.
        QCOMPARE(FloatToStr(2.35), QStringLiteral("2,35"));
        QCOMPARE(FloatToStr(7200), QStringLiteral("7200"));
        QCOMPARE(FloatToStrDot(1.5), QStringLiteral("1.5"));
        QLocale::setDefault(saved);
        // A comma is rejected even after the locale is put back, and so are an empty text, a lone
        // dot, trailing letters, inf, nan and an unfinished exponent.
        for (const char* bad : {"1,5", "", ".", "1.5x", "inf", "nan", "1e"}) {
            try {
                StrToFloat(bad);
                QFAIL(bad);
            } catch (const EConvertError& e) {
                QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(QLatin1String(bad)));
            }
        }
    }

    void shortestDecimalForm()
    {
        QCOMPARE(FloatToStrDot(0), QStringLiteral("0"));
        QCOMPARE(FloatToStrDot(2.3), QStringLiteral("2.3"));
        QCOMPARE(FloatToStrDot(2.0), QStringLiteral("2"));
        QCOMPARE(FloatToStrDot(0.05), QStringLiteral("0.05"));
        // The sum 0.1 + 0.2 is not exactly 0.3 as a double, yet the text must be "0.3", so the
        // tiny binary error is dropped.
        QCOMPARE(FloatToStrDot(0.1 + 0.2), QStringLiteral("0.3"));
        QCOMPARE(FloatToStrDot(-0.01), QStringLiteral("-0.01"));
    }

    void roundHalfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // 0.015 is stored slightly below its decimal value and goes down to 0.01, while 0.125 is
        // exact in binary and goes up to 0.13.
        QTest::newRow("held below half") << 0.015 << 0.01;
        QTest::newRow("held exactly") << 0.125 << 0.13;
        QTest::newRow("held above") << 2.345 << 2.35;
        QTest::newRow("negative") << -0.016 << -0.01;
        QTest::newRow("whole") << 5.0 << 5.0;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void roundHalfUp()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        // Every row rounds to two decimal places.
        QCOMPARE(RoundHalfUp(value, 2), rounded);
    }

    void errorBoxAddsAFinalDot()
    {
        // Guarded catches each exception and shows its box, so the next lines still run and the
        // boxes are recorded in order.
        Guarded([] { throw ERangeError(); });
        Guarded([] { throw EListError(2); });
        Guarded([] { throw Exception(QStringLiteral("Done.")); });
        Guarded([] { throw Exception(QStringLiteral("Why!")); });
        // The texts ending in "." or "!" gain no second mark, and the one ending in ")" is left as
        // it is.
        QCOMPARE(TestDialogs().Errors(), (QStringList{"Range check error.", "List index out of bounds (2)",
                                                      "Done.", "Why!"}));
    }

    // The download page's address is its line's text after the first "=": the
    // INI rules would make "a=1,2" a list (read back empty) and cut "a;b" at
    // the ";". The other settings keep the INI reading.
    void downloadPageAddressIsTheLinesText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        // Appended to every file, so each row also checks that an ordinary setting is still read
        // by the INI rules next to the address.
        const QByteArray code = "ServiceCodeShort=ab:cd\n";
        QTest::newRow("plain") << "[General]\nDownloadPageAddress=http://x.example/get\n" + code
                               << "http://x.example/get" << "ab:cd";
        QTest::newRow("comma") << "[General]\nDownloadPageAddress=http://x.example/get?a=1,2\n" + code
                               << "http://x.example/get?a=1,2" << "ab:cd";
        QTest::newRow("semicolon") << "[General]\nDownloadPageAddress=http://x.example/a;b\r\n" + code
                                   << "http://x.example/a;b" << "ab:cd";
        // The key stands before any section heading and its quotes are removed; the code is still
        // read from the [General] section that follows.
        QTest::newRow("quoted") << "DownloadPageAddress=\"http://x.example/a b\"\n[General]\n" + code
                                << "http://x.example/a b" << "ab:cd";
        // A percent sign and a backslash are kept as they are, not taken as escapes.
        QTest::newRow("percent and backslash") << "[General]\nDownloadPageAddress=http://x.example/%41\\z\n" + code
                                               << "http://x.example/%41\\z" << "ab:cd";
        // The UTF-8 byte-order mark at the start of the file must not become part of the first
        // key.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" "DownloadPageAddress=http://x.example/get\n" + code
                                         << "http://x.example/get" << "ab:cd";
        // The key under another section is not read, so the address comes back empty.
        QTest::newRow("other section") << "[Other]\nDownloadPageAddress=http://no\n[General]\n" + code
                                       << "" << "ab:cd";
    }
    void downloadPageAddressIsTheLinesText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, address);
        QFETCH(QString, code);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kova-writer.ini"));
        // KOVA_WRITER_SETTINGS points the settings at this file, and ReloadSettings makes the next
        // read use it.
        WriteBytes(path, file);
        const QByteArray saved = qgetenv("KOVA_WRITER_SETTINGS");
        qputenv("KOVA_WRITER_SETTINGS", path.toLocal8Bit());
        ReloadSettings();
        const QString read = ReadSetting(QStringLiteral("DownloadPageAddress"));
        const QString readCode = ReadSetting(QStringLiteral("ServiceCodeShort"));
        // The previous file is restored before the comparisons, because a failing QCOMPARE returns
        // at once and would otherwise leave the temporary file installed for later tests.
        qputenv("KOVA_WRITER_SETTINGS", saved);
        ReloadSettings();
        QCOMPARE(read, address);
        QCOMPARE(readCode, code);
    }

    // The file is read once, on first use; a reload reads it again.
    void settingsAreReadOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kova-writer.ini"));
        WriteBytes(path, "[General]\nServiceCodeShort=one\n");
        const QByteArray saved = qgetenv("KOVA_WRITER_SETTINGS");
        qputenv("KOVA_WRITER_SETTINGS", path.toLocal8Bit());
        ReloadSettings();
        const QString first = ReadSetting(QStringLiteral("ServiceCodeShort"));
        // Rewriting the file without a reload must not change the value that is read.
        WriteBytes(path, "[General]\nServiceCodeShort=two\n");
        const QString cached = ReadSetting(QStringLiteral("ServiceCodeShort"));
        // Even a removed file leaves the value that was read first.
        QFile::remove(path);
        const QString stillCached = ReadSetting(QStringLiteral("ServiceCodeShort"));
        WriteBytes(path, "[General]\nServiceCodeShort=three\n");
        // Only an explicit reload picks up the third contents.
        ReloadSettings();
        const QString reloaded = ReadSetting(QStringLiteral("ServiceCodeShort"));
        qputenv("KOVA_WRITER_SETTINGS", saved);
        ReloadSettings();
        QCOMPARE(first, QStringLiteral("one"));
        QCOMPARE(cached, QStringLiteral("one"));
        QCOMPARE(stillCached, QStringLiteral("one"));
        QCOMPARE(reloaded, QStringLiteral("three"));
    }

    void timerKeepsItsCountWhenSetToWhatItHas()
    {
        // Created disabled: the remaining time is -1 until the timer is enabled.
        TTimer timer(nullptr, 300, false);
        int ticks = 0;
        timer.OnTimer = [&] { ++ticks; };
        QCOMPARE(timer.RemainingTime(), -1);
        timer.setEnabled(true);
        QThread::msleep(50); // the count goes on; no event runs, so no tick comes between
        const int remaining = timer.RemainingTime();
        // The upper bound is the 300 ms interval less the 50 ms sleep.
        QVERIFY2(remaining >= 0 && remaining <= 250, qPrintable(QString::number(remaining)));
        timer.setEnabled(true);   // no restart
        timer.setInterval(300);   // no restart
        // A restarted count would have 300 ms to go again.
        QVERIFY2(timer.RemainingTime() <= remaining, qPrintable(QString::number(timer.RemainingTime())));
        // Runs the event loop until the single tick arrives, failing after MustHappenWithin.
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, MustHappenWithin);
        // A zero interval leaves the timer enabled but not counting: the remaining time is -1 and
        // the wait brings no tick.
        timer.setInterval(0);     // never ticks
        QVERIFY(timer.isEnabled());
        QCOMPARE(timer.RemainingTime(), -1);
        QTest::qWait(50);
        QCOMPARE(ticks, 1);
        // A negative interval raises ERangeError and leaves the interval at 0.
        try {
            timer.setInterval(-1);
            QFAIL("no error");
        } catch (const ERangeError&) {
        }
        QCOMPARE(timer.interval(), 0);
        QCOMPARE(timer.RemainingTime(), -1);
        timer.setInterval(30);
        // Setting 30 starts ticking again, and the wait runs the event loop until the second tick
        // arrives.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, MustHappenWithin);
        // A new value starts the count afresh: the old count had 30 ms at most to go.
        QThread::msleep(20);
        timer.setInterval(1000);
        // A value above 30 shows that the count started over at 1000 instead of finishing what was
        // left of the 30 ms count.
        QVERIFY2(timer.RemainingTime() > 30, qPrintable(QString::number(timer.RemainingTime())));
    }

    void timerTickFailureShowsTheErrorBox()
    {
        TTimer timer;
        // Tick calls OnTimer directly; the exception must end up in the error box and not reach
        // the test.
        timer.OnTimer = [] { throw EListError(5); };
        timer.Tick();
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (5)"});
    }

    void keyPressSeesKeysBeforeTheText()
    {
        QLineEdit edit;
        QString textBefore;
        // The handler receives the key by reference before the edit inserts it, so it can read the
        // old text and change or clear the key.
        OnKeyPress(&edit, [&](QChar& key) {
            textBefore = edit.text();
            if (key == u'x')
                key = QChar();         // dropped
            else if (key == u'a')
                key = u'b';            // replaced
            else if (key == u'!')
                throw ERangeError();   // fails: shown, key dropped
        });
        // 1 and 2 pass, x is cleared and a becomes b, giving "12b"; when the a arrived the text
        // was still "12".
        QTest::keyClicks(&edit, "1x2a");
        QCOMPARE(edit.text(), QStringLiteral("12b"));
        QCOMPARE(textBefore, QStringLiteral("12"));
        // Backspace also reaches the handler (the text is "12b" when it runs) and still deletes a
        // character.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(textBefore, QStringLiteral("12b"));
        QCOMPARE(edit.text(), QStringLiteral("12"));
        // The throw shows one error box and the character is not inserted.
        QTest::keyClick(&edit, '!');
        QCOMPARE(edit.text(), QStringLiteral("12"));
        QCOMPARE(TestDialogs().Errors(), QStringList{"Range check error."});
    }

    void chartSeriesKeepsPointsAndLabels()
    {
        TDBChart chart;
        TChartSeries* series = chart.AddSeries(Qt::red, 2, QColor(255, 128, 128));
        for (int i = 0; i < 3; ++i)
            series->AddPoint(i * 10, QString::number(20 + 5 * i));
        QCOMPARE(series->Count(), 3);
        // Count reflects the points at once, but the drawn line stays empty until the event loop
        // runs.
        QCOMPARE(series->Line()->count(), 0); // drawn once the filling handler has returned
        QTRY_COMPARE_WITH_TIMEOUT(series->Line()->count(), 3, MustHappenWithin);
        QCOMPARE(series->Value(2), 20.0);
        QCOMPARE(series->Label(1), QStringLiteral("25"));
        // The bottom axis is a category axis that carries the points' labels.
        auto* axis = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->categoriesLabels(), (QStringList{"20", "25", "30"}));
        series->ClearSeries();
        // Flush applies the cleared series right away, so no event loop wait is needed.
        chart.Flush();
        QCOMPARE(series->Count(), 0);
        QCOMPARE(series->Line()->count(), 0);
        // An empty chart's bottom axis keeps one blank label, so that it is laid out.
        QCOMPARE(axis->categoriesLabels().size(), 1);
        // The label may hold markup, so it is turned into plain text before it is checked for
        // blankness.
        QTextDocument label;
        label.setHtml(axis->categoriesLabels().constFirst());
        QVERIFY(label.toPlainText().trimmed().isEmpty());
    }

    // The axis lays out one label for every step of its range at each change of
    // either: a refill from an empty chart to values in the hundreds (or back),
    // and a fixed range given to a new chart, never pass through a scale of
    // thousands of labels on the way (it cost a whole graph window 30 MB).
    void chartRescaleNeverPassesThroughThousandsOfLabels()
    {
        // The largest label count seen, which is the span divided by the tick interval.
        double most = 0;
        // Notes the most labels the chart's left axis is given at any change.
        const auto watch = [&](TDBChart& chart) {
            auto* axis = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
            QVERIFY(axis);
            const auto count = [&most, axis] {
                // Skipped while the interval is not yet positive, which avoids dividing by zero.
                if (axis->tickInterval() > 0)
                    most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
            };
            // Both signals are watched, because a change to either the range or the interval
            // changes the label count.
            connect(axis, &QValueAxis::rangeChanged, this, count);
            connect(axis, &QValueAxis::tickIntervalChanged, this, count);
        };
        TDBChart chart;
        TChartSeries* series = chart.AddSeries(Qt::red, 2, QColor(255, 128, 128));
        // Sized and shown so the chart is laid out while it is refilled.
        chart.resize(400, 300);
        chart.show();
        watch(chart);
        const auto fill = [&](int points, double step) {
            series->ClearSeries();
            for (int i = 0; i < points; ++i)
                series->AddPoint(step * i, QString::number(i));
            chart.Flush();
        };
        // 25 points spaced 35 apart: the last value is 24 × 35 = 840.
        fill(25, 35); // 0 ... 840
        fill(0, 0);
        // Three small values, 0, 0.5 and 1, after the empty state.
        fill(3, 0.5);
        QVERIFY2(most <= 20, qPrintable(QString::number(most)));
        TDBChart fixed;
        most = 0;
        watch(fixed);
        // The range of 265 would give many labels under a small default step; the bound also
        // covers the state between this call and the next.
        fixed.SetLeftRange(-5, 260);
        fixed.SetLeftStep(50);
        QVERIFY2(most <= 20, qPrintable(QString::number(most)));
    }

    // The rows match the smallest step of 1, 2 or 5 times a power of ten that splits the span into
    // at most five parts: 255 / 50 is 5.1, so 255 takes 100, while 238 / 50 is 4.76, so 238 takes
    // 50.
    void chartStepsAreOneTwoOrFiveTimesAPowerOfTen_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("step");
        QTest::newRow("9") << 9.0 << 2.0;
        QTest::newRow("10") << 10.0 << 2.0;
        QTest::newRow("12") << 12.0 << 5.0;
        QTest::newRow("2") << 2.0 << 0.5;
        QTest::newRow("1") << 1.0 << 0.2;
        QTest::newRow("238") << 238.0 << 50.0;
        QTest::newRow("255") << 255.0 << 100.0;
        QTest::newRow("510") << 510.0 << 200.0;
        // An empty span still gets a step of 1.
        QTest::newRow("none") << 0.0 << 1.0;
    }
    void chartStepsAreOneTwoOrFiveTimesAPowerOfTen()
    {
        QFETCH(double, span);
        QFETCH(double, step);
        QCOMPARE(TDBChart::NiceStep(span), step);
    }
};

KOVA_TEST(ToolkitTest)
#include "test_toolkit.moc"
