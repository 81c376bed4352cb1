/*
 * Runs the MAP input dialog, whose form registers itself as the global Form9 that the main
 * window's reply handlers below reach it through, so the dialog must exist before any MAP reply
 * arrives. "Read" sends "m~", and MapInputReply fills the twenty boxes and redraws the curve.
 * "Save" sends a 'y' command holding the settings and the 17 table values, and unless the simple
 * MPX box is ticked it starts Timer1. Timer1 keeps sending "v~", and MapLiveReply shows each
 * answer and highlights the matching table row. Closing the dialog stops that poll before handing
 * polling back to the main window.
 */
#include "params/Unit9.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "params/SensorRules.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"
#include "toolkit/TKeyPress.h"

#include <QChart>
#include <QCloseEvent>
#include <QLineSeries>
#include <QValueAxis>

TForm9* Form9 = nullptr;

namespace {
constexpr int TableMaxChars = 4;

// An empty text counts as 0, then the number is clamped to 0..upper; with upper 510, "600" becomes
// "510" and "-3" becomes "0".
QString ClampedWholeNumber(const QString& text, int upper)
{
    const int value = StrToInt(text.isEmpty() ? QStringLiteral("0") : text);
    return IntToStr(value > upper ? upper : value < 0 ? 0 : value);
}

// The left axis carries a label every 50 kPa, each shown whole; the 17 voltage
// labels of the bottom axis stand upright so that each of them fits.
void SetUpAxes(TDBChart* chart)
{
    for (QAbstractAxis* axis : chart->chart()->axes(Qt::Vertical))
        if (auto* values = qobject_cast<QValueAxis*>(axis))
            values->setTruncateLabels(false); // the narrow chart would cut the kPa labels to "..."
    chart->SetLeftStep(50);
    for (QAbstractAxis* axis : chart->chart()->axes(Qt::Horizontal)) {
        QFont font = axis->labelsFont();
        font.setPointSize(7);
        axis->setLabelsFont(font);
        axis->setLabelsAngle(-90);
        axis->setTruncateLabels(false);
    }
}
} // namespace

QString MapTableRule(const QString& text) { return ClampedWholeNumber(text, 510); }

QString MapSettingRule(const QString& text) { return ClampedWholeNumber(text, 200); }

void DigitKeyFilter(QChar& key)
{
    const char16_t c = key.unicode();
    // Code 8 is backspace; every other key outside '0'..'9' is replaced by a null character.
    if (c != 8 && (c < u'0' || c > u'9'))
        key = QChar();
}

TForm9::TForm9()
{
    // The global is set first because the main window's reply handlers dereference Form9.
    Form9 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    Timer1 = new TTimer(this, 100, false);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    SetFixedWindowFrame(this);
    SetClientSize(this, 453, 551);
    SetParamButtonImages(Button1, SpeedButton1, Button2);

    Series1 = DBChart1->AddSeries(Qt::red, 2, Qt::red);
    Series1->SetMarksVisible(false);
    DBChart1->SetBottomTitle(QStringLiteral("voltage"));
    DBChart1->SetLeftTitle(QStringLiteral("kPa"));
    SetUpAxes(DBChart1);

    // Four characters are enough for the table's upper limit of 510. Each table box is clamped on
    // every change, and leaving a box redraws the curve from all 17 rows.
    for (QLineEdit* box : TableBoxes()) {
        LimitTyping(box, TableMaxChars);
        OnChange(box, this, [this, box] { Edit1Change(box); });
        OnExit(box, [this, box] { Edit1Exit(box); });
    }
    for (QLineEdit* box : {Edit20, Edit21, Edit22})
        OnChange(box, this, [this, box] { Edit20Change(box); });
    // The digit filter covers the setting boxes as well as the table.
    for (QLineEdit* box : TableBoxes() + QList<QLineEdit*>{Edit20, Edit21, Edit22})
        OnKeyPress(box, [this](QChar& key) { Edit1KeyPress(key); });
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm9::~TForm9()
{
    DropExitRules(this);
    // The global is cleared only while it still names this form, so a newer dialog's pointer
    // survives.
    if (Form9 == this)
        Form9 = nullptr;
}

QList<QLineEdit*> TForm9::TableBoxes() const
{
    return {Edit1,  Edit2,  Edit3,  Edit4,  Edit5,  Edit6,  Edit7,  Edit8, Edit9,
            Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16, Edit17};
}

void TForm9::updateline() { HighlightRow(TableBoxes(), Label22->text()); }

void TForm9::paint()
{
    Series1->ClearSeries();
    const QList<QLineEdit*> rows = TableBoxes();
    double volts = 0;
    // Row n is drawn at (n-1)*0.31 V: row 1 at 0, row 2 at 0.31, row 16 at 4.65, while the 17th is
    // pinned to 5. Each point's value is the box's kPa, and its label is the voltage text.
    for (int n = 1; n <= rows.size(); ++n) {
        const int value = StrToInt(rows[n - 1]->text());
        // The last row stands at 5 V, not at the 4.96 V that the 0.31 V steps reach.
        Series1->AddPoint(value, FloatToStr(n == rows.size() ? 5.0 : volts));
        volts += 0.31;
    }
}

void TForm9::Button1Click() { Form1->Send("m~"); }

void TForm9::Button2Click()
{
    const bool simpleMpx = CheckBox1->isChecked();
    // With simple MPX ticked no poll starts, since MapLiveReply would stop it on the first reply
    // anyway.
    if (!simpleMpx)
        Timer1->setEnabled(true);
    const int direction = RadioButton1->isChecked() ? 1 : 2;
    Form1->disable1sec();
    // The field order is Edit21, Edit22, the direction (1 for RadioButton1, otherwise 2), Edit20,
    // the MPX flag 1 or 0, then the 17 rows from the top: 22 fields, the same order MapInputReply
    // reads back.
    QStringList fields{Edit21->text(), Edit22->text(), IntToStr(direction), Edit20->text(),
                       IntToStr(simpleMpx ? 1 : 0)};
    for (const QLineEdit* box : TableBoxes())
        fields.append(box->text());
    Form1->Send(DeviceCommand('y', fields));
}

void TForm9::Timer1Timer() { Form1->Send("v~"); }

void TForm9::FormClose()
{
    // The dialog's "v~" poll stops before the main window's own poll resumes.
    Timer1->setEnabled(false);
    RestoreMainPoll();
}

void TForm9::closeEvent(QCloseEvent* event)
{
    CloseDialog(event, [this] { FormClose(); });
}

void TForm9::Edit1Change(QLineEdit* box) { SetBoxText(box, MapTableRule(box->text())); }

void TForm9::Edit20Change(QLineEdit* box) { SetBoxText(box, MapSettingRule(box->text())); }

void TForm9::Edit1KeyPress(QChar& key) { DigitKeyFilter(key); }

void TForm9::Edit1Exit(QLineEdit* box)
{
    // After the box is settled, the whole curve is rebuilt rather than one point.
    SetBoxText(box, box->text().isEmpty() ? QStringLiteral("0") : box->text());
    paint();
}

void TForm1::MapInputReply(const QByteArray& payload)
{
    // Fields 0..4 are the settings in the order Button2Click sends them, and fields 5..21 are the
    // table rows; any direction other than 1 selects RadioButton2.
    const TFields fields(payload);
    auto text = [&](int i) { return QString::fromLatin1(fields[i]); };
    SetBoxText(Form9->Edit21, text(0));
    SetBoxText(Form9->Edit22, text(1));
    if (fields.Int(2) == 1)
        Form9->RadioButton1->setChecked(true);
    else
        Form9->RadioButton2->setChecked(true);
    SetBoxText(Form9->Edit20, text(3));
    Form9->CheckBox1->setChecked(fields.Int(4) == 1);
    const QList<QLineEdit*> rows = Form9->TableBoxes();
    for (int n = 0; n < rows.size(); ++n)
        SetBoxText(rows[n], text(5 + n));
    Form9->paint();
}

void TForm1::MapLiveReply(const QByteArray& payload)
{
    if (Form9->CheckBox1->isChecked()) {
        // The simple MPX method reports no sensor position: the poll stops.
        Form9->Timer1->setEnabled(false);
        Form9->Label20->setText(QStringLiteral("MPX"));
        Form9->Label22->setText(QStringLiteral("MPX"));
        return;
    }
    const TFields fields(payload);
    // Field 0 holds hundredths of a volt; field 1 becomes Label22, whose text updateline matches
    // against the table rows.
    Form9->Label20->setText(HundredthsToVolts(fields[0]));
    Form9->Label22->setText(DisplayText(fields[1]));
    Form9->updateline();
}
