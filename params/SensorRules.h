#pragma once
// What the sensor dialogs (MAP input, throttle input, air temperature) share:
// the sensor voltage readout, the highlight of the current table row, and the
// edit-box plumbing of their numeric boxes.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCloseEvent;
class QObject;
class QLineEdit;

// A sensor voltage in hundredths of a volt ("." as the decimal point), shown
// in volts: divided by 100, rounded half up to two decimals, shortest form
// with the user's decimal separator. '245' gives '2.45', '250' '2.5'.
QString HundredthsToVolts(const QByteArray& field);

// Sky blue (red 166, green 202, blue 240): the box of the current table row.
QColor CurrentRowColour();
// The system window colour that every other row's box has.
QColor WindowColour();
QColor BoxColour(const QLineEdit* box);

// Highlights row p (1..rows.size()) of a sensor table, p read as a whole
// number from positionText. p of 0 or less changes nothing; otherwise every
// other row gets the window colour and row p, when there is one, sky blue.
void HighlightRow(const QList<QLineEdit*>& rows, const QString& positionText);

// A device command: the letter, the fields separated by ",", then "~".
QByteArray DeviceCommand(char letter, const QStringList& fields);

// Gives a box a new text; writing the text it already shows does nothing, so
// its change rule does not run.
void SetBoxText(QLineEdit* box, const QString& text);
// The box's change event: every change of its text, typed or written by the
// program, runs the handler at once (guarded: a failing rule shows the error
// box and whoever wrote the text carries on).
void OnChange(QLineEdit* box, QObject* context, std::function<void()> handler);
// The box's exit event: the focus leaves it for another control of the window.
void OnExit(QLineEdit* box, std::function<void()> handler);
// Removes the exit rules of a window's boxes. A window calls it first thing in
// its destructor: its boxes lose the focus as they are destroyed, after the
// window's own part is gone.
void DropExitRules(QWidget* form);
// A sensor dialog's close gives the main window's live-data poll its period
// UpdateInterval back. Only on a greeted link: before the greeting the main
// timer keeps its greeting period, or the link would never be greeted.
void RestoreMainPoll();
// Closing a sensor dialog: runs its close handler guarded; a close handler
// that fails keeps the window open, with the error shown.
void CloseDialog(QCloseEvent* event, const std::function<void()>& formClose);
// At most maxChars characters can be typed or pasted into the box; texts that
// the program writes are not cut.
void LimitTyping(QLineEdit* box, int maxChars);
