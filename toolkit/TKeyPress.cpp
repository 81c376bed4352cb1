#include "toolkit/TKeyPress.h"

#include "toolkit/Guard.h"

#include <QKeyEvent>

namespace {
class KeyPressFilter final : public QObject {
public:
    KeyPressFilter(QLineEdit* edit, std::function<void(char&)> handler)
        : QObject(edit), edit_(edit), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_ || event->type() != QEvent::KeyPress)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        char key = 0;
        if (keyEvent->key() == Qt::Key_Backspace)
            key = 8;
        else if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
            key = 13;
        else if (keyEvent->text().size() == 1 && keyEvent->text().at(0).unicode() >= 32
                 && keyEvent->text().at(0).unicode() < 256)
            key = char(keyEvent->text().at(0).unicode());
        else
            return false; // not a character key: arrows, Delete, shortcuts
        const char typed = key;
        bool failed = true;
        Guarded([&] {
            handler_(key);
            failed = false;
        });
        if (failed || key == 0)
            return true;
        if (key == typed)
            return false;
        edit_->insert(QString(QChar::fromLatin1(key)));
        return true;
    }

private:
    QLineEdit* edit_;
    std::function<void(char&)> handler_;
};
} // namespace

void OnKeyPress(QLineEdit* edit, std::function<void(char& key)> handler)
{
    edit->installEventFilter(new KeyPressFilter(edit, std::move(handler)));
}
