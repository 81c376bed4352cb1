#pragma once
// The toolkit's exceptions. Handlers fail by throwing one of these; the guard
// (Guard.h) shows its text in the error box and the program carries on.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// "List index out of bounds (%d)"
class EListError : public Exception {
public:
    explicit EListError(long long index);
};

// "'%s' is not a valid integer value" / "'%s' is not a valid floating point value"
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError NotInteger(const QString& text);
    static EConvertError NotFloat(const QString& text);
};

// "Range check error"
class ERangeError : public Exception {
public:
    ERangeError();
};

// "Cannot open file \"%s\". %s": the file's name and the system's reason.
class EFOpenError : public Exception {
public:
    EFOpenError(const QString& fileName, const QString& reason);
};

// "Cannot create file \"%s\". %s": the file's name and the system's reason.
class EFCreateError : public Exception {
public:
    EFCreateError(const QString& fileName, const QString& reason);
};

// "System Error.  Code: %d.\r\n%s"
class EOSError : public Exception {
public:
    EOSError(int code, const QString& systemText);
    explicit EOSError(int errnoCode); // text from the C library
    int Code() const { return code_; }

private:
    int code_;
};

// File errors of plain file copies, from the system's error number:
// "File not found", "File access denied" or "I/O error %d".
class EInOutError : public Exception {
public:
    explicit EInOutError(int errnoCode);
};

// "Resource %s not found"
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const QString& name);
};
