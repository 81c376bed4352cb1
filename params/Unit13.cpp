/*
 * Runs the output cut dialog with one box, the maximum value on the device's 0..255 scale. Every
 * change of the box, typed or from OutCutReply, runs Edit1Change, which rewrites the text to its
 * clamped whole number and shows the matching voltage in Label8. The key filter lets only digits
 * and backspace through, and the focus-out event, caught by the dialog's event filter, turns an
 * empty box into 0. "Read" sends "b~" and "Save" sends the box as a "w" command.
 */
#include "params/Unit13.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"
#include "toolkit/TKeyPress.h"

#include <QEvent>

TForm13* Form13 = nullptr;

namespace {
constexpr int CutMaximumLimit = 255;
constexpr double VoltsPerPoint = 0.019;
} // namespace

QString CutMaximumText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    // "200" stays "200", "300" gives "255", "0042" gives "42", and a negative text, as from a
    // reply, gives "0".
    const int value = StrToInt(text);
    if (value > CutMaximumLimit)
        return IntToStr(CutMaximumLimit);
    if (value < 0)
        return QStringLiteral("0");
    return IntToStr(value);
}

// 100 points give 1.9 V.
QString PointsToVolts(int points) { return FloatToStr(points * VoltsPerPoint); }

QString CutLimitReadout(int points) { return QStringLiteral("~") + PointsToVolts(points) + QStringLiteral(" v."); }

QByteArray WriteOutCut(const QString& cutMaximum) { return "w" + DeviceText(cutMaximum) + "~"; }

TForm13::TForm13()
{
    Form13 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 248, 204);
    SetParamButtonImages(Button1, SpeedButton1, Button2);
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Guarded at the signal: a rule that fails shows the error box and
    // whoever wrote the text (a reply, the user) carries on.
    Bind(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    OnKeyPress(Edit1, [this](QChar& key) { Edit1KeyPress(key); });
    Edit1->installEventFilter(this);
}

TForm13::~TForm13()
{
    if (Form13 == this)
        Form13 = nullptr;
}

void TForm13::Button1Click() { Form1->Send("b~"); }

void TForm13::Button2Click()
{
    const QByteArray command = WriteOutCut(Edit1->text());
    Form1->disable1sec();
    Form1->Send(command);
}

void TForm13::Edit1Change()
{
    const QString text = CutMaximumText(Edit1->text());
    // Only a changed text is written back, so the rerun it starts finds nothing to change and the
    // recursion ends after one level.
    if (text != Edit1->text())
        Edit1->setText(text); // runs this rule again on the new text
    // Both the inner run and this outer run set Label8; by now the box holds a whole number, so
    // StrToInt can read it.
    Label8->setText(CutLimitReadout(StrToInt(Edit1->text())));
}

void TForm13::Edit1KeyPress(QChar& key)
{
    const char16_t c = key.unicode();
    // 8 is the backspace code; unlike the Celsius boxes, "-" is not let through.
    if (!((c >= u'0' && c <= u'9') || c == 8))
        key = QChar();
}

void TForm13::Edit1Exit()
{
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral("0"));
}

bool TForm13::eventFilter(QObject* watched, QEvent* event)
{
    // Only the focus-out of Edit1 is acted on; the base filter's result is returned, so the event
    // still reaches the box.
    if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Guarded([this] { Edit1Exit(); });
    return QWidget::eventFilter(watched, event);
}

void TForm1::OutCutReply(const QByteArray& payload)
{
    const TFields fields(payload);
    // Writing the box runs the change rule, which clamps the device's value and updates the
    // voltage readout.
    Form13->Edit1->setText(QString::fromLatin1(fields[0]));
}
