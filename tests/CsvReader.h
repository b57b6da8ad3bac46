// Reads recordings and chart exports back as their users' scripts would: RFC 4180 fields, and
// the "\xHH" escapes of free text undone. Independent of the code that writes them.
#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>

using CsvRow = QList<QByteArray>;

// Rows of RFC 4180 text with "\n" line ends. ok turns false on a quote out of place or a last
// row without its line end.
inline QList<CsvRow> ReadCsv(const QByteArray &text, bool *ok = nullptr)
{
    QList<CsvRow> rows;
    CsvRow row;
    QByteArray field;
    bool good = true;
    qsizetype i = 0;
    bool rowOpen = false;
    while (i < text.size()) {
        rowOpen = true;
        if (text[i] == '"' && field.isEmpty()) {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    good = false;
                    break;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += text[i];
                }
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\n')
                good = false;
            continue;
        }
        const char c = text[i++];
        if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
            rowOpen = false;
        } else {
            if (c == '"')
                good = false;
            field += c;
        }
    }
    if (rowOpen)
        good = false;
    if (ok)
        *ok = good;
    return rows;
}

// Undoes "\xHH"; ok turns false on a backslash that starts no such escape.
// The field of rows[row] in the column the header (rows[0]) names: readers that find a column by
// its name keep working when columns are appended. Empty when there is no such column or row.
inline QByteArray FieldByName(const QList<CsvRow> &rows, qsizetype row, const QByteArray &name)
{
    if (rows.isEmpty() || row >= rows.size())
        return {};
    return rows[row].value(rows[0].indexOf(name));
}

inline QByteArray Unescape(const QByteArray &field, bool *ok = nullptr)
{
    QByteArray out;
    bool good = true;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        const QByteArray digits = field.mid(i + 2, 2);
        const bool escape = i + 3 < field.size() && field[i + 1] == 'x'
                            && std::all_of(digits.begin(), digits.end(), [](char c) {
                                   return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                               });
        if (!escape) {
            good = false;
            out += field[i];
            continue;
        }
        const int value = digits.toInt(nullptr, 16);
        out += char(value);
        i += 3;
    }
    if (ok)
        *ok = good;
    return out;
}
