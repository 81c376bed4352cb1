/*
 * Helpers shared by the parameter dialogs. They convert device fields, colour the box of the
 * current row, build device commands and attach typing and exit rules to line edits. Each exit
 * rule is an event filter named "ExitRule" and owned by its box, so DropExitRules can find and
 * delete all of them on a form. CloseDialog accepts a close only when the form's close handler
 * returns without throwing.
 */
#include "params/SensorRules.h"

#include "app/Unit1.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

QString HundredthsToVolts(const QByteArray& field)
{
    // The field holds hundredths of a volt: "1234" becomes 12.34, rounded half up to two decimals.
    return FloatToStr(RoundHalfUp(StrToFloat(field) / 100, 2));
}

QColor CurrentRowColour() { return QColor(166, 202, 240); }

QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }

QColor BoxColour(const QLineEdit* box) { return box->palette().color(QPalette::Base); }

namespace {
void SetBoxColour(QLineEdit* box, const QColor& colour)
{
    if (BoxColour(box) == colour)
        return; // the live poll repeats the same row ten times a second: spare the repaint
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

// Typing and pasting stop at the length; setText() is not validated, so the
// program's own writes are not cut.
class LengthLimit final : public QValidator {
public:
    LengthLimit(int maxChars, QObject* parent) : QValidator(parent), maxChars_(maxChars) {}
    State validate(QString& input, int&) const override
    {
        // Longer input is rejected outright rather than marked Intermediate, so the keystroke or
        // paste that would exceed the length is refused.
        return input.size() <= maxChars_ ? Acceptable : Invalid;
    }

private:
    int maxChars_;
};

class ExitFilter final : public QObject {
public:
    ExitFilter(QLineEdit* box, std::function<void()> handler) : QObject(box), handler_(std::move(handler))
    {
        setObjectName(QStringLiteral("ExitRule"));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // Switching to another window or opening a popup keeps the focus
            // on this box as far as the window is concerned.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Guarded keeps an exception from the handler from leaving the event filter. Returning
            // false lets the box still receive the focus-out.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Guarded(handler_);
        }
        return false;
    }

private:
    std::function<void()> handler_;
};
} // namespace

void HighlightRow(const QList<QLineEdit*>& rows, const QString& positionText)
{
    // The position is 1-based. Zero, a negative number or text that converts to zero leaves every
    // colour as it is.
    const int p = StrToInt(positionText);
    if (p <= 0)
        return;
    // With three rows and p = 2, rows 1 and 3 get the window colour and row 2 the highlight. With
    // p = 5, all three are reset and none is highlighted.
    for (int row = 1; row <= rows.size(); ++row)
        if (row != p)
            SetBoxColour(rows[row - 1], WindowColour());
    if (p <= rows.size())
        SetBoxColour(rows[p - 1], CurrentRowColour());
}

QByteArray DeviceCommand(char letter, const QStringList& fields)
{
    // Example: letter 'W' with fields "1" and "2" gives 'W', DeviceText("1"), ',', DeviceText("2")
    // and then '~'.
    QByteArray command(1, letter);
    for (qsizetype i = 0; i < fields.size(); ++i)
        command += (i ? "," : "") + DeviceText(fields[i]);
    return command + '~';
}

void SetBoxText(QLineEdit* box, const QString& text)
{
    // The box is written only when its text differs, so an unchanged value leaves its cursor and
    // selection alone.
    if (box->text() != text)
        box->setText(text);
}

void OnChange(QLineEdit* box, QObject* context, std::function<void()> handler)
{
    Bind(box, &QLineEdit::textChanged, context, std::move(handler));
}

void DropExitRules(QWidget* form)
{
    for (QObject* rule : form->findChildren<QObject*>(QStringLiteral("ExitRule")))
        delete rule;
}

void OnExit(QLineEdit* box, std::function<void()> handler)
{
    // The filter is parented to the box, so it is deleted with the box or by DropExitRules.
    box->installEventFilter(new ExitFilter(box, std::move(handler)));
}

void LimitTyping(QLineEdit* box, int maxChars) { box->setValidator(new LengthLimit(maxChars, box)); }

void CloseDialog(QCloseEvent* event, const std::function<void()>& formClose)
{
    bool closed = false;
    // closed becomes true only after formClose returns. If formClose throws, the close is ignored
    // and the window stays open.
    Guarded([&] {
        formClose();
        closed = true;
    });
    if (closed)
        event->accept();
    else
        event->ignore();
}

void RestoreMainPoll()
{
    // The interval is restored only once Greeted is set; before that the timer keeps its current
    // interval.
    if (Form1->Greeted)
        Form1->Timer1->setInterval(Form1->UpdateInterval);
}
