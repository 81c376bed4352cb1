#include "toolkit/TKeyPress.h"

#include "toolkit/Guard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

// The characters a key event types, as the key-press event sees them; false
// for keys that are no characters.
bool TypedCharacters(const QKeyEvent* event, QString& typed)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace) {
        typed = QChar(8);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        typed = QChar(13);
        return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false; // Tab moves the focus on, as in every box
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) {
        // Ctrl with a letter types its control character (Ctrl+V is 22),
        // whatever text the platform reports with it.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            typed = QChar(key - Qt::Key_A + 1);
            return true;
        }
        if (!event->text().isEmpty() && event->text().at(0).unicode() < 0x20) {
            typed = event->text();
            return true;
        }
        return false;
    }
    typed = event->text();
    return !typed.isEmpty();
}

class KeyPressFilter final : public QObject {
public:
    KeyPressFilter(QLineEdit* edit, std::function<void(QChar&)> handler)
        : QObject(edit), edit_(edit), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_ || passing_)
            return false;
        if (event->type() == QEvent::KeyPress)
            return KeyPress(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::InputMethod)
            return InputMethod(static_cast<QInputMethodEvent*>(event));
        return false;
    }

private:
    // Runs the handler on each character; the characters that it lets through.
    QString Filtered(const QString& typed)
    {
        QString kept;
        for (QChar key : typed) {
            bool failed = true;
            Guarded([&] {
                handler_(key);
                failed = false;
            });
            if (!failed && !key.isNull())
                kept += key;
        }
        return kept;
    }

    bool KeyPress(QKeyEvent* event)
    {
        QString typed;
        if (!TypedCharacters(event, typed))
            return false;
        const QString kept = Filtered(typed);
        if (kept == typed)
            return false; // the box handles the key as usual
        if (!kept.isEmpty())
            edit_->insert(kept);
        return true;
    }

    bool InputMethod(QInputMethodEvent* event)
    {
        if (event->commitString().isEmpty())
            return false;
        const QString kept = Filtered(event->commitString());
        if (kept == event->commitString())
            return false;
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        passing_ = true;
        QCoreApplication::sendEvent(edit_, &filtered);
        passing_ = false;
        return true;
    }

    QLineEdit* edit_;
    std::function<void(QChar&)> handler_;
    bool passing_ = false;
};

} // namespace

void OnKeyPress(QLineEdit* edit, std::function<void(QChar& key)> handler)
{
    edit->installEventFilter(new KeyPressFilter(edit, std::move(handler)));
}
