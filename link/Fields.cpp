/*
 * Turns a reply payload into byte fields in one left-to-right scan, and lets TFields hand them out
 * by number. A number outside the list raises EListError, and Int and Float convert a field with
 * StrToInt or StrToFloat.
 */
#include "link/Fields.h"

#include "toolkit/Exceptions.h"
#include "toolkit/SysUtils.h"

#include <utility>

namespace {
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
} // namespace

QList<QByteArray> SplitFields(const QByteArray& payload)
{
    QList<QByteArray> fields;
    const int nul = payload.indexOf('\0');
    const QByteArray text = nul >= 0 ? payload.left(nul) : payload;
    const int n = int(text.size());
    fields.reserve(text.count(',') + 1);
    auto at = [&](int i) { return static_cast<unsigned char>(text[i]); };

    int i = 0;
    while (i < n && IsBlank(at(i)))
        ++i;
    while (i < n) {
        QByteArray field;
        if (at(i) == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (at(i) == '"') {
                    if (i + 1 < n && at(i + 1) == '"') {
                        field.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field.append(char(at(i)));
                ++i;
            }
            // An unquoted-to-the-end field loses its last character taken: for the payload "ab the
            // field is a.
            if (!closed && !field.isEmpty())
                field.chop(1);
        } else {
            const int start = i;
            // Any byte 0..32 also ends an unquoted field, so a b gives two fields, a and b, with
            // no comma between them.
            while (i < n && at(i) != ',' && at(i) > 32)
                ++i;
            field = text.mid(start, i - start);
        }
        fields.append(std::move(field));
        while (i < n && IsBlank(at(i)))
            ++i;
        if (i < n && at(i) == ',') {
            // A comma that is the payload's very last byte adds an empty field, because the outer
            // loop ends before reading one: a,b, gives a, b and an empty field. A comma followed
            // only by blanks adds none.
            const bool last = i == n - 1;
            ++i;
            while (i < n && IsBlank(at(i)))
                ++i;
            if (last)
                fields.append(QByteArray());
        }
    }
    return fields;
}

const QByteArray& TFields::operator[](int index) const
{
    if (index < 0 || index >= fields_.size())
        throw EListError(index);
    return fields_[index];
}

int TFields::Int(int index) const { return StrToInt((*this)[index]); }

double TFields::Float(int index) const { return StrToFloat((*this)[index]); }
