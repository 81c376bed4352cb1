/*
 * Runs the air temperature dialog: a 17-row table of degrees Celsius, one box per sensor voltage,
 * plus the live sensor voltage and current row. Timer1 sends "h~" every 100 ms, and
 * AirTempLiveReply shows the voltage in Label20 and the row number in Label22, then highlights
 * that row through updateline. "Read" asks with "j~" and AirTempCurveReply fills the boxes; "Save"
 * sends every box, negatives shifted by EncodeSignedByte, as a "p" command. All boxes share one
 * key filter, one change rule clamping to -100..150, and one exit rule that turns a lone "-" into
 * 0.
 */
#include "params/Unit11.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "params/SensorRules.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"
#include "toolkit/TKeyPress.h"

#include <QCloseEvent>

TForm11* Form11 = nullptr;

namespace {
constexpr int TableMaxChars = 4;
constexpr int HighestCelsius = 150;
constexpr int LowestCelsius = -100;
} // namespace

QString EncodeSignedByte(const QString& text)
{
    const int n = StrToInt(text);
    // Negative values are shifted by 255: -5 gives 250. Non-negative text is returned as typed,
    // not rewritten as a number.
    return n < 0 ? IntToStr(n + 255) : text;
}

QString CelsiusRule(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    // These two texts are answered before StrToInt, so a minus typed first is kept while the
    // digits follow.
    if (text == QLatin1String("--") || text == QLatin1String("-"))
        return QStringLiteral("-"); // a negative number is being typed
    const int value = StrToInt(text);
    // 200 becomes 150 and -120 becomes -100; "007" becomes "7", and the rule run again by that
    // rewrite leaves "7" as it is, since SetBoxText skips an unchanged text.
    return IntToStr(value > HighestCelsius ? HighestCelsius : value < LowestCelsius ? LowestCelsius : value);
}

void CelsiusKeyFilter(QChar& key)
{
    const char16_t c = key.unicode();
    // 8 is the backspace code; a blocked key is replaced by the null character.
    if (c != 8 && c != u'-' && (c < u'0' || c > u'9'))
        key = QChar();
}

TForm11::TForm11()
{
    Form11 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    Timer1 = new TTimer(this, 100, false);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    SetFixedWindowFrame(this);
    SetClientSize(this, 211, 594);
    SetParamButtonImages(Button1, SpeedButton1, Button2);

    // All 17 boxes share the same handlers; the box pointer is captured so that each rule acts on
    // the box that fired.
    for (QLineEdit* box : TableBoxes()) {
        LimitTyping(box, TableMaxChars);
        OnChange(box, this, [this, box] { Edit1Change(box); });
        OnKeyPress(box, [this](QChar& key) { Edit1KeyPress(key); });
        OnExit(box, [this, box] { Edit1Exit(box); });
    }
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm11::~TForm11()
{
    DropExitRules(this);
    if (Form11 == this)
        Form11 = nullptr;
}

QList<QLineEdit*> TForm11::TableBoxes() const
{
    return {Edit1,  Edit2,  Edit3,  Edit4,  Edit5,  Edit6,  Edit7,  Edit8, Edit9,
            Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16, Edit17};
}

void TForm11::updateline() { HighlightRow(TableBoxes(), Label22->text()); }

void TForm11::Button1Click() { Form1->Send("j~"); }

void TForm11::Button2Click()
{
    // A text the line cannot carry goes nowhere and stops no poll.
    for (const QLineEdit* box : TableBoxes())
        DeviceText(box->text());
    Form1->disable1sec();
    Timer1->setEnabled(false);
    // The poll goes on even when a box holds no whole number and nothing is sent.
    struct RestartPoll {
        TTimer* timer;
        ~RestartPoll() { timer->setEnabled(true); }
    } restart{Timer1};
    // Fields go in table order, Edit1 first, the same order AirTempCurveReply reads them back.
    QStringList fields;
    for (const QLineEdit* box : TableBoxes())
        fields.append(EncodeSignedByte(box->text()));
    Form1->Send(DeviceCommand('p', fields));
}

void TForm11::Timer1Timer() { Form1->Send("h~"); }

void TForm11::FormClose()
{
    Timer1->setEnabled(false);
    RestoreMainPoll();
}

void TForm11::closeEvent(QCloseEvent* event)
{
    CloseDialog(event, [this] { FormClose(); });
}

void TForm11::Edit1Change(QLineEdit* box) { SetBoxText(box, CelsiusRule(box->text())); }

void TForm11::Edit1KeyPress(QChar& key) { CelsiusKeyFilter(key); }

void TForm11::Edit1Exit(QLineEdit* box)
{
    // A lone minus survives the change rule while typing, so leaving the box turns it into 0.
    if (box->text() == QLatin1String("-"))
        box->setText(QStringLiteral("0"));
}

void TForm1::AirTempCurveReply(const QByteArray& payload)
{
    const TFields fields(payload);
    const QList<QLineEdit*> rows = Form11->TableBoxes();
    // One field per row is written through SetBoxText, so a changed text runs the change rule and
    // is clamped like typed input.
    for (int n = 0; n < rows.size(); ++n)
        SetBoxText(rows[n], QString::fromLatin1(fields[n]));
}

void TForm1::AirTempLiveReply(const QByteArray& payload)
{
    const TFields fields(payload);
    // Field 0 is the voltage in hundredths and field 1 the current row number; Label22 is set
    // before updateline because the highlight reads it.
    Form11->Label20->setText(HundredthsToVolts(fields[0]));
    Form11->Label22->setText(DisplayText(fields[1]));
    Form11->updateline();
}
