// The map's rules without a window: axes, colour bands, steps, the learning
// mean and the colours of the updated-cells view.
#include "map/MapRules.h"
#include "support/TestMain.h"

#include <QTest>
#include <array>

using OptionalInt = std::optional<int>;
// The metatype declarations let the QTest data columns and QFETCH carry std::optional<int> and
// MapStep values. Without them the data functions below would not compile.
Q_DECLARE_METATYPE(OptionalInt)
Q_DECLARE_METATYPE(MapStep)

class MapRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Columns are numbered from 1, so column 1 is 20, column 23 is 20 + 5 × 22 = 130, column 24
    // jumps to 140 and column 35 reaches 140 + 10 × 11 = 250.
    void axes()
    {
        // 23 columns in steps of 5 kPa, then 12 in steps of 10.
        for (int c = 1; c <= 23; ++c)
            QCOMPARE(ColumnPressure(c), 20 + 5 * (c - 1));
        for (int c = 24; c <= 35; ++c)
            QCOMPARE(ColumnPressure(c), 140 + 10 * (c - 24));
        // Rows fall by 300 from 7200 at row 1, so row 25 is 7200 − 24 × 300 = 0.
        QCOMPARE(RowSpeed(1), 7200);
        QCOMPARE(RowSpeed(2), 6900);
        QCOMPARE(RowSpeed(25), 0);
        // The index is a zero-based column times 25 plus a zero-based row. So 34 × 25 + 24 = 874
        // is the map's last cell, and column 1, row 0 starts at 25.
        QCOMPARE(MapCellIndex(34, 24), 874);
        QCOMPARE(MapCellIndex(1, 0), 25);
    }

    // A cell's text gives an int only when it is an optional minus sign followed by digits that
    // fit in 32 bits. Leading zeros are allowed, but blanks, a decimal point or any other
    // character give no value.
    void cellValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalInt>("value");
        QTest::newRow("plain") << "128" << OptionalInt(128);
        QTest::newRow("leading zero") << "07" << OptionalInt(7);
        QTest::newRow("negative") << "-3" << OptionalInt(-3);
        // The largest int still parses although it has ten digits; one more overflows and gives no
        // value.
        QTest::newRow("beyond 9 digits") << "2147483647" << OptionalInt(2147483647);
        QTest::newRow("beyond 32 bits") << "2147483648" << OptionalInt();
        QTest::newRow("empty") << "" << OptionalInt();
        QTest::newRow("text") << "abc" << OptionalInt();
        QTest::newRow("decimal") << "1.5" << OptionalInt();
        QTest::newRow("blank") << " 5" << OptionalInt();
    }
    void cellValues()
    {
        QFETCH(QString, text);
        QFETCH(OptionalInt, value);
        QCOMPARE(CellValue(text), value);
    }

    // There are nine bands, each 30 values wide from 0, and the last one is open from 240 up.
    // Values below 0 stay in the first band and values past 255 stay in the last.
    void bands_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("colour");
        const QColor b1(230, 255, 234), b2(170, 255, 185), b3(98, 255, 125), b4(255, 255, 170), b5(255, 255, 98),
            b6(255, 255, 6), b7(255, 194, 191), b8(255, 136, 130), b9(255, 89, 81);
        // Each band is checked at its first and last value, so moving any boundary by one makes a
        // row fail.
        const std::array<std::pair<int, QColor>, 20> cases{{
            {-40, b1}, {0, b1}, {29, b1}, {30, b2}, {59, b2}, {60, b3}, {89, b3}, {90, b4}, {119, b4}, {120, b5},
            {149, b5}, {150, b6}, {179, b6}, {180, b7}, {209, b7}, {210, b8}, {239, b8}, {240, b9}, {255, b9},
            {100000, b9},
        }};
        // Each row is named by its value, and no value appears twice among the cases.
        for (const auto& [value, colour] : cases)
            QTest::addRow("%d", value) << value << colour;
    }
    void bands()
    {
        QFETCH(int, value);
        QFETCH(QColor, colour);
        QCOMPARE(BandColour(value), colour);
    }

    // The rows pin the edges. e and r reach 255 from 254 and 250 but give no result at 255 and
    // 251, while q and w reach 0 from 5 and 1 but give none at 4 and 0. Values already outside 0
    // to 255 still move by one: e takes −7 to −6 and w takes 300 to 299.
    void steps_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<OptionalInt>("result");
        QTest::newRow("e at 255 stays") << QChar(u'e') << 255 << OptionalInt();
        QTest::newRow("e at 254") << QChar(u'e') << 254 << OptionalInt(255);
        QTest::newRow("r at 251 stays") << QChar(u'r') << 251 << OptionalInt();
        QTest::newRow("r at 250") << QChar(u'r') << 250 << OptionalInt(255);
        QTest::newRow("q at 5") << QChar(u'q') << 5 << OptionalInt(0);
        QTest::newRow("q at 4 stays") << QChar(u'q') << 4 << OptionalInt();
        QTest::newRow("w at 0 stays") << QChar(u'w') << 0 << OptionalInt();
        QTest::newRow("w at 1") << QChar(u'w') << 1 << OptionalInt(0);
        QTest::newRow("e below the range") << QChar(u'e') << -7 << OptionalInt(-6);
        QTest::newRow("w above the range") << QChar(u'w') << 300 << OptionalInt(299);
    }
    void steps()
    {
        QFETCH(QChar, key);
        QFETCH(int, value);
        QFETCH(OptionalInt, result);
        const std::optional<MapStep> step = StepOfKey(key);
        // Every key in the data must map to a step before StepValue is tried.
        QVERIFY(step);
        QCOMPARE(StepValue(*step, value), result);
    }

    void onlyLowerCaseLettersStep()
    {
        // The upper-case forms of the step keys, a digit, Return, a minus sign and another
        // lower-case letter all map to no step.
        for (const char key : {'E', 'Q', 'R', 'W', '1', '\r', '-', 'a'})
            QVERIFY2(!StepOfKey(QLatin1Char(key)), &key);
    }

    // The mean of the 15 samples is truncated toward zero. (14 × 100 + 101) / 15 = 1501 / 15 gives
    // 100, and 14 / 15 and −14 / 15 both give 0.
    void learnedMean_data()
    {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<int>("mean");
        QList<int> mostly100(15, 100);
        mostly100[14] = 101;
        QTest::newRow("14 x 100 and 101") << mostly100 << 100;
        QTest::newRow("15 x 255") << QList<int>(15, 255) << 255;
        QList<int> rest14(15, 0);
        rest14[0] = 14;
        QTest::newRow("remainder dropped") << rest14 << 0;
        QList<int> negative(15, 0);
        negative[0] = -14;
        QTest::newRow("toward zero") << negative << 0;
        // Fifteen copies of the largest int sum past the int range, yet the mean must come back as
        // that same value.
        QList<int> huge(15, 2147483647);
        QTest::newRow("no overflow") << huge << 2147483647;
    }
    void learnedMean()
    {
        QFETCH(QList<int>, samples);
        QFETCH(int, mean);
        // LearnedMean receives only a pointer, so every row holds exactly 15 samples.
        QCOMPARE(LearnedMean(samples.constData()), mean);
    }

    // An empty cell is red. The other texts are checked at both ends of each colour range: 2
    // alone, 3 to 5, 6 to 8, 9 to 11, 12 to 15, and 16.
    void updatedCellColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("empty") << "" << QColor(255, 0, 0);
        QTest::newRow("2") << "2" << QColor(227, 65, 12);
        QTest::newRow("3") << "3" << QColor(242, 162, 4);
        QTest::newRow("5") << "5" << QColor(242, 162, 4);
        QTest::newRow("6") << "6" << QColor(250, 189, 2);
        QTest::newRow("8") << "8" << QColor(250, 189, 2);
        QTest::newRow("9") << "9" << QColor(255, 242, 0);
        QTest::newRow("11") << "11" << QColor(255, 242, 0);
        QTest::newRow("12") << "12" << QColor(205, 224, 23);
        QTest::newRow("15") << "15" << QColor(205, 224, 23);
        QTest::newRow("16") << "16" << QColor(102, 177, 50);
    }
    void updatedCellColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(UpdatedCellColour(text), colour);
    }
};

KOVA_TEST(MapRulesTest)
#include "test_map_rules.moc"
