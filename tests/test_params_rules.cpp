// The parameter dialogs' pure rules: the save commands, the output cut box's
// change rule and volts readout, and the service dialog's access codes.
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "support/TestMain.h"
#include "toolkit/Exceptions.h"

#include <QLocale>
#include <QTest>

// Each private slot runs as a test case; a slot X_data supplies the rows that QFETCH reads in slot
// X, and Qt Test runs X once per row.
class ParamsRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The writers turn dialog values into device commands: a leading letter, the fields joined by
    // commas and a closing '~'. The service values are the exception and end without one.
    void saveCommands_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        // A default MainOptions gives an empty delay, four modes of 1 and three flags of 0.
        QTest::newRow("main options, as the window starts") << WriteMainOptions({}) << QByteArray("i,1,1,1,1,0,0,0~");
        MainOptions options;
        options.UpdateDelay = "500";
        options.Pin3Mode = 2;
        options.Pin7Mode = 2;
        options.OutCutEnabled = true;
        // The fields run delay, Pin3, Pin5, Pin7, Pin9, output cut, air-temperature correction,
        // TPS correction, with each flag written as 1 or 0. Here that gives 500, 2, 1, 2, 1, 1, 0,
        // 0.
        QTest::newRow("main options, output cut only") << WriteMainOptions(options) << QByteArray("i500,2,1,2,1,1,0,0~");
        // Reset to defaults so the previous row's settings do not carry into this one.
        options = {};
        // The delay is written exactly as given; text that is not a number is not rejected here.
        options.UpdateDelay = "12a";
        options.Pin5Mode = 3;
        options.Pin9Mode = 2;
        options.AirTempCorrectionEnabled = true;
        options.TpsCorrectionEnabled = true;
        QTest::newRow("main options, delay as typed") << WriteMainOptions(options) << QByteArray("i12a,1,3,1,2,0,1,1~");
        QTest::newRow("input signal") << WriteInputSignal("3", "0", 2) << QByteArray("u3,0,2~");
        // An empty field stays as nothing between two commas, so the field count does not change.
        QTest::newRow("input signal, empty correction") << WriteInputSignal("3", "", 1) << QByteArray("u3,,1~");
        QTest::newRow("engine rotation") << WriteEngineRotation("6", "84", "2") << QByteArray("t6,84,2~");
        QTest::newRow("engine rotation, any text") << WriteEngineRotation("4", "abc", "2") << QByteArray("t4,abc,2~");
        QTest::newRow("output cut") << WriteOutCut("200") << QByteArray("w200~");
        QTest::newRow("service values, no closing mark") << WriteServiceValues("121", "70") << QByteArray("!121,70");
        QTest::newRow("service values, empty") << WriteServiceValues("", "") << QByteArray("!,");
        // A character above 127 comes out as its single Latin-1 byte, not a UTF-8 pair, and the
        // blanks around " 2 " are kept.
        QTest::newRow("8-bit text") << WriteEngineRotation(QString::fromLatin1("\xe9"), "1", " 2 ")
                                    << QByteArray("t\xe9,1, 2 ~");
    }
    void saveCommands()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built, expected);
    }

    // CutMaximumText parses the text as a whole number, clamps it into 0..255 and gives it back
    // without leading zeros or sign. Text that does not parse raises EConvertError.
    void cutMaximumRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result"); // empty: conversion error
        // Empty text counts as zero, while a leading blank (last row) is an error.
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("plain") << "200" << "200";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("top") << "255" << "255";
        // Values above the top are clamped rather than refused: 256 and 300 both give 255.
        QTest::newRow("above") << "256" << "255";
        QTest::newRow("far above") << "300" << "255";
        QTest::newRow("negative") << "-5" << "0";
        QTest::newRow("plus sign") << "+12" << "12";
        QTest::newRow("letters") << "abc" << "";
        QTest::newRow("decimal") << "1.5" << "";
        // A number too large for a 32-bit int is a conversion error, not clamped to 255 like 300.
        QTest::newRow("beyond 32 bits") << "99999999999" << "";
        QTest::newRow("blank") << " 5" << "";
    }
    // A non-empty result means the call must return that text; an empty one means it must throw.
    void cutMaximumRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        if (!result.isEmpty()) {
            QCOMPARE(CutMaximumText(text), result);
            return;
        }
        try {
            CutMaximumText(text);
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The message quotes the input as given and has no final period.
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    // Every value of the scale gives the exact product, at most three decimals.
    void pointsToVoltsIsExactOverTheScale()
    {
        // Each point is 19 thousandths of a volt, so the exact value is built in integers. For
        // example, 10 points give 190, written "0.190" and trimmed to "0.19"; 0 points give
        // "0.000", trimmed to "0".
        for (int points = 0; points <= 255; ++points) {
            const int thousandths = points * 19;
            // Padding the remainder to three digits makes 1 point (19 thousandths) read "0.019",
            // not "0.19".
            QString exact = QString::number(thousandths / 1000) + "." + QString::number(thousandths % 1000).rightJustified(3, '0');
            while (exact.endsWith('0'))
                exact.chop(1);
            if (exact.endsWith('.'))
                exact.chop(1);
            QCOMPARE(PointsToVolts(points), exact);
        }
    }

    // The readout puts the volts between "~" and " v." and uses the default locale's decimal
    // separator.
    void readout_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<QString>("readout");
        QTest::newRow("0") << 0 << false << "~0 v.";
        QTest::newRow("1") << 1 << false << "~0.019 v.";
        QTest::newRow("10") << 10 << false << "~0.19 v.";
        QTest::newRow("100") << 100 << false << "~1.9 v.";
        // 255 × 19 = 4845 thousandths, so the top of the scale reads 4.845 V.
        QTest::newRow("255 is not 5.0") << 255 << false << "~4.845 v.";
        QTest::newRow("100, comma locale") << 100 << true << "~1,9 v.";
    }
    void readout()
    {
        QFETCH(int, points);
        QFETCH(bool, commaLocale);
        QFETCH(QString, readout);
        // A default-constructed QLocale copies the current default, so it can be put back
        // afterwards.
        const QLocale saved;
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German));
        const QString shown = CutLimitReadout(points);
        // Restored before comparing, since a failing QCOMPARE returns from the slot and would
        // leave the German default for later tests.
        QLocale::setDefault(saved);
        QCOMPARE(shown, readout);
    }

    // A stored value is the salt, a colon and the hex digest; the rows take the digest as
    // everything after "5a1t:".
    void accessCodes_data()
    {
        const QString stored = AccessCodeHash("Kv7q", "5a1t");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << stored << "Kv7q" << true;
        // The digest is matched regardless of letter case.
        QTest::newRow("hash in capitals") << QString("5a1t:" + stored.mid(5).toUpper()) << "Kv7q" << true;
        // The code itself is case-sensitive, and blanks around it are not trimmed.
        QTest::newRow("other case") << stored << "kv7q" << false;
        QTest::newRow("blank before") << stored << " Kv7q" << false;
        QTest::newRow("blank after") << stored << "Kv7q " << false;
        QTest::newRow("beginning only") << stored << "Kv7" << false;
        QTest::newRow("empty text") << stored << "" << false;
        QTest::newRow("the stored value itself") << stored << stored << false;
        // The same digest under another salt no longer matches, so the salt is part of what is
        // hashed.
        QTest::newRow("other salt") << QString("5a1u:" + stored.mid(5)) << "Kv7q" << false;
        // An absent setting matches nothing, not even empty text.
        QTest::newRow("no setting") << QString() << "" << false;
        QTest::newRow("no hash") << "5a1t:" << "" << false;
        // A stored value without the salt-and-digest form is refused even when it equals the typed
        // code.
        QTest::newRow("code in the clear") << "Kv7q" << "Kv7q" << false;
    }
    void accessCodes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(MatchesAccessCode(text, stored), matches);
    }

    // The form documented in the settings file: printf '%s' "s4ltcode" | sha256sum
    void accessCodeHashIsSaltThenSha256()
    {
        // The arguments are code then salt, while the hashed input is salt then code. The result
        // is the salt, a colon and the lowercase hex digest.
        QCOMPARE(AccessCodeHash("code", "s4lt"),
                 QStringLiteral("s4lt:cfb770837c667993ed366aff4b48f1bba8295613c62d643c2e3ffb70c84e7cb5"));
    }
};

KOVA_TEST(ParamsRulesTest)
#include "test_params_rules.moc"
