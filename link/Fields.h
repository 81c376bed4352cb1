#pragma once
// Reply payloads: splitting into fields and reading fields by number.
#include <QByteArray>
#include <QList>

// Splits a payload at "," with the double quote as quote character:
// - the text ends at its first NUL;
// - characters 1..32 are skipped at the start and after each field;
// - a quoted field runs to the next quote that is not doubled ("" stands for
//   one quote); without a closing quote it takes the rest less its last character;
// - any other field runs up to the next "," or character 0..32;
// - a "," at the very end adds one empty field.
QList<QByteArray> SplitFields(const QByteArray& payload);

// The fields of one reply, read by number. A number beyond the list raises
// "List index out of bounds (%d)".
class TFields {
public:
    explicit TFields(const QByteArray& payload) : fields_(SplitFields(payload)) {}
    int Count() const { return int(fields_.size()); }
    const QByteArray& operator[](int index) const;
    int Int(int index) const;       // as a whole number
    double Float(int index) const;  // as a decimal number with "."

private:
    QList<QByteArray> fields_;
};
