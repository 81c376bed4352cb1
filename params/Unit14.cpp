/*
 * Runs the service dialog, guarded by two access codes kept as salted SHA-256 hashes in the
 * settings. Each key press in Edit1 checks the text typed so far against the short code and, on a
 * match, fills Edit2 and Edit3 with preset values. "Save" checks the code box against the long
 * code, clears it, and only on a match sends Edit2 and Edit3 as a "!" command.
 */
#include "params/Unit14.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/Settings.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"
#include "toolkit/TKeyPress.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QStyle>

TForm14* Form14 = nullptr;

namespace {
// Settings naming the two access codes; the longer one lets "Save" send.
const QString ShortCodeKey = QStringLiteral("ServiceCodeShort");
const QString LongCodeKey = QStringLiteral("ServiceCodeLong");

QString HashHex(const QString& code, const QString& salt)
{
    // The salt's UTF-8 bytes come first, then the code's; AccessCodeHash and MatchesAccessCode
    // both hash through here, so they always agree on the form.
    const QByteArray hash = QCryptographicHash::hash(salt.toUtf8() + code.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex());
}

// Reads the setting on each call and compares through MatchesAccessCode.
bool IsAccessCode(const QString& text, const QString& key) { return MatchesAccessCode(text, ReadSetting(key)); }
} // namespace

QString AccessCodeHash(const QString& code, const QString& salt)
{
    return salt + QLatin1Char(':') + HashHex(code, salt);
}

bool MatchesAccessCode(const QString& text, const QString& stored)
{
    // The first colon splits salt from hash, so a salt cannot contain ":"; "ab:CD12" gives salt
    // "ab" and hash "cd12".
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString hash = stored.mid(colon + 1).toLower();
    // The stored hash is lower-cased because toHex gives lower-case digits; an empty hash part, as
    // in "ab:", matches no text.
    return !hash.isEmpty() && HashHex(text, stored.left(colon)) == hash;
}

QByteArray WriteServiceValues(const QString& first, const QString& second)
{
    return "!" + DeviceText(first) + "," + DeviceText(second);
}

TForm14::TForm14()
{
    Form14 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 138, 112);
    move(741, 430);
    Button2->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    OnKeyPress(Edit1, [this](QChar& key) { Edit1KeyPress(key); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm14::~TForm14()
{
    if (Form14 == this)
        Form14 = nullptr;
}

void TForm14::Edit1KeyPress(QChar&)
{
    // The text before this key; the key itself always goes through.
    if (IsAccessCode(Edit1->text(), ShortCodeKey)) {
        Edit2->setText(QStringLiteral("121"));
        Edit3->setText(QStringLiteral("70"));
    }
}

void TForm14::Button2Click()
{
    // The code box is emptied in every case, also when a value cannot go out.
    const QString code = Edit1->text();
    Edit1->clear();
    // The copy taken before clearing is what gets checked.
    if (IsAccessCode(code, LongCodeKey))
        Form1->Send(WriteServiceValues(Edit2->text(), Edit3->text()));
}
