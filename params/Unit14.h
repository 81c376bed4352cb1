#pragma once
// The service dialog.
#include "ui_Unit14.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

// The access codes are settings holding "<salt>:<hash>", the hash being the
// lower-case hex SHA-256 of the salt's text followed by the code's UTF-8 bytes,
// so the codes themselves are stored nowhere.
QString AccessCodeHash(const QString& code, const QString& salt);
// Whether the text is the code behind a stored "<salt>:<hash>", letter for
// letter. A stored value that is empty or malformed matches no text.
bool MatchesAccessCode(const QString& text, const QString& stored);
// "!", the first value, ",", the second value; no closing "~".
QByteArray WriteServiceValues(const QString& first, const QString& second);

class TForm14 : public QWidget, public Ui_TForm14 {
    Q_OBJECT
public:
    TForm14();
    ~TForm14() override;

    void Edit1KeyPress(QChar& key);
    void Button2Click(); // "Save"
};

extern TForm14* Form14;
