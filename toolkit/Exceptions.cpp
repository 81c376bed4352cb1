/*
 * Builds each toolkit exception's message from a fixed English pattern and the values given. It
 * passes the result to the Exception base, which keeps it both as a QString for the error box and
 * as UTF-8 bytes that what() returns.
 */
#include "toolkit/Exceptions.h"

#include <cerrno>
#include <cstring>

// utf8_ is filled from the member message_, not from the moved-from parameter; this works only
// because message_ is declared before utf8_ and so is initialised first.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

EListError::EListError(long long index)
    : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

EConvertError EConvertError::NotInteger(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

EConvertError EConvertError::NotFloat(const QString& text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

ERangeError::ERangeError() : Exception(QStringLiteral("Range check error")) {}

EFOpenError::EFOpenError(const QString& fileName, const QString& reason)
    : Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason)) {}

EFCreateError::EFCreateError(const QString& fileName, const QString& reason)
    : Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason)) {}

// The code fills %1 first; the system text then fills %2, the lowest marker left.
EOSError::EOSError(int code, const QString& systemText)
    : Exception(QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(systemText)), code_(code) {}

EOSError::EOSError(int errnoCode) : EOSError(errnoCode, QString::fromLocal8Bit(std::strerror(errnoCode))) {}

// ENOENT gives "File not found", and EACCES and EPERM both give "File access denied". Any other
// number is shown as it is, e.g. 28 gives "I/O error 28".
EInOutError::EInOutError(int errnoCode)
    : Exception(errnoCode == ENOENT                          ? QStringLiteral("File not found")
                    : errnoCode == EACCES || errnoCode == EPERM ? QStringLiteral("File access denied")
                                                                : QStringLiteral("I/O error %1").arg(errnoCode))
{
}

EResNotFound::EResNotFound(const QString& name) : Exception(QStringLiteral("Resource %1 not found").arg(name)) {}
