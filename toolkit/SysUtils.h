#pragma once
// Conversions between text and numbers with the toolkit's rules and error texts.
#include <QByteArray>
#include <QString>

// A whole number: an optional sign and decimal digits, within signed 32 bits.
// Anything else raises "'%s' is not a valid integer value".
int StrToInt(const QByteArray& text);
int StrToInt(const QString& text);

// A decimal number with "." as the decimal point, whatever the user's locale
// (device messages). Raises "'%s' is not a valid floating point value".
double StrToFloat(const QByteArray& text);

QString IntToStr(long long value);

// Shortest decimal form: general format, at most 15 significant digits, no
// trailing zeros, no group separators. The first form uses the user's decimal
// separator, the second always ".".
QString FloatToStr(double value);
QString FloatToStrDot(double value);

// value * 10^n + 0.5 in extended precision, fraction dropped toward zero,
// divided by 10^n.
double RoundHalfUp(double value, int decimals);

// A text as it goes to the device: one 8-bit character per character. A text
// holding a character beyond Latin-1 cannot go out as it stands and raises
// "'%s' cannot be sent to KOVA" with the whole text.
QByteArray DeviceText(const QString& text);

// Device text as it is shown, for display only: each control character
// (U+0000 to U+001F, U+007F to U+009F) shows as U+FFFD, so that the device's
// text stays on its own line and cannot pass for the tool's own lines. What
// is kept and sent back is the text itself, never this form.
QString DisplayText(QString text);
QString DisplayText(const QByteArray& deviceText);

// Checked narrowing for values stored into a smaller type: "Range check error".
int CheckedNonNegative(int value);
