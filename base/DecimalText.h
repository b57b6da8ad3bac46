// Numbers in the text files the user writes (bench programs, limits) and in the files the
// recorder writes for other programs: plain decimals with '.' as the decimal point in every
// locale, and texts that read back to the same double.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A whole word as a plain decimal: an optional sign, then digits with at most one '.' and at
// least one digit ("12", "-0.5", ".5", "5."). No exponent, no "inf" or "nan", no spaces, no
// comma. Digits beyond a double's range read as an infinity of their sign. Anything else is
// no number.
std::optional<double> ReadPlainDecimal(QStringView word);

// A whole word as a whole number: an optional sign, then digits. Values beyond the 64-bit range
// saturate at its nearer end. Anything else is no number.
std::optional<qint64> ReadWholeNumber(QStringView word);

// The shortest text that reads back to the same double, in either notation ("0.1", "1e-05").
// NaN and infinities, which no reader here accepts, are written "nan", "inf" and "-inf".
QString ShortestText(double v);

// The shortest plain decimal (never an exponent) that ReadPlainDecimal reads back to the same
// double. Negative zero is written "0".
QString PlainDecimalText(double v);
