/*
 * Parses and formats numbers and converts device text by the toolkit's strict rules. The parsers
 * accept only plain decimal forms, whatever the locale, and throw EConvertError quoting the text
 * in its display form. The formatters write general format with at most 15 significant digits.
 * DeviceText and DisplayText convert between QString and the device's 8-bit Latin-1 text.
 */
#include "toolkit/SysUtils.h"

#include "toolkit/Exceptions.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Strict decimal integer: [+-]digits, nothing else.
bool ParseInt(const char* first, const char* last, int& out)
{
    // Empty text fails, and so does a bare sign below; blanks are never skipped, so " 5" fails.
    if (first == last)
        return false;
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    if (first == last)
        return false;
    long long value = 0;
    for (const char* p = first; p != last; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        // Stopping once the magnitude passes 2^31 keeps long digit strings from overflowing.
        // 2147483648 itself passes so that "-2147483648" parses; the range check below then
        // rejects "+2147483648".
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseFloat(const QByteArray& text, double& out)
{
    const char* first = text.constData();
    const char* last = first + text.size();
    // Optional sign, digits with at most one ".", at least one digit, optional exponent.
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    while (p != last && *p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        int expDigits = 0;
        while (p != last && *p >= '0' && *p <= '9') {
            ++p;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (p != last)
        return false;
    // The scan above has already checked the whole form, and from_chars takes no leading "+", so
    // it is skipped. ".5" and "5." both parse; "." alone has no digit and fails.
    const char* start = (*first == '+') ? first + 1 : first;
    auto [end, ec] = std::from_chars(start, last, out, std::chars_format::general);
    // Text beyond double's range, such as "1e400", fails instead of giving infinity.
    if (ec == std::errc::result_out_of_range)
        return false;
    return ec == std::errc() && end == last;
}

QString GeneralForm(double value, QChar separator)
{
    // Zero, negative zero included, is written as "0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Gives %.15g-style text: 0.1+0.2 gives "0.3", and 1e20 gives "1e+20".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return QStringLiteral("0");
    QString text = QString::fromLatin1(buf, int(end - buf));
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

} // namespace

int StrToInt(const QByteArray& text)
{
    int value = 0;
    if (!ParseInt(text.constData(), text.constData() + text.size(), value))
        throw EConvertError::NotInteger(DisplayText(text));
    return value;
}

int StrToInt(const QString& text)
{
    // toLatin1 turns characters beyond Latin-1 into "?", which is no digit, so such text fails
    // too.
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    if (!ParseInt(bytes.constData(), bytes.constData() + bytes.size(), value))
        throw EConvertError::NotInteger(DisplayText(text));
    return value;
}

double StrToFloat(const QByteArray& text)
{
    double value = 0;
    if (!ParseFloat(text, value))
        throw EConvertError::NotFloat(DisplayText(text));
    return value;
}

QString IntToStr(long long value) { return QString::number(value); }

QString FloatToStr(double value)
{
    const QString point = QLocale().decimalPoint();
    // Only the first character of the locale's decimal point is used, and "." when it is empty.
    return GeneralForm(value, point.isEmpty() ? QLatin1Char('.') : point.at(0));
}

QString FloatToStrDot(double value) { return GeneralForm(value, QLatin1Char('.')); }

double RoundHalfUp(double value, int decimals)
{
    // p is 10^decimals built by repeated multiplication; decimals of 0 or less leave it at 1.
    long double p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    // Worked values: RoundHalfUp(1.25, 1) gives 12.5 + 0.5 = 13, so 1.3. RoundHalfUp(-1.25, 1)
    // gives -12.5 + 0.5 = -12, truncated to -12, so -1.2.
    const long double t = static_cast<long double>(value) * p + 0.5L;
    const long double k = std::trunc(t);
    return static_cast<double>(k / p);
}

QByteArray DeviceText(const QString& text)
{
    // The whole text is checked before conversion, because toLatin1 would quietly turn such
    // characters into "?".
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw Exception(QStringLiteral("'%1' cannot be sent to KOVA").arg(text));
    return text.toLatin1();
}

QString DisplayText(QString text)
{
    // Each control character is replaced one for one, so the length never changes.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QChar::ReplacementCharacter;
    return text;
}

// Latin-1 decoding maps every byte to the code point of the same value, so no byte is lost.
QString DisplayText(const QByteArray& deviceText) { return DisplayText(QString::fromLatin1(deviceText)); }

int CheckedNonNegative(int value)
{
    // Only negatives throw; zero passes.
    if (value < 0)
        throw ERangeError();
    return value;
}
