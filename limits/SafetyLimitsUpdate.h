// New limits written into a limits file's own text, so that saving from the limits dialog keeps
// what the user wrote there: comments, blank lines, the order of sections and keys, spacing.
#pragma once

#include "limits/SafetyLimits.h"

#include <QByteArray>

// The file's text (its bytes, as they are: a UTF-8 byte-order mark, line ends and comments in
// any encoding are kept) with the limits in it, for limits that CheckSafetyLimits accepts:
//
// - A key line whose value reads as the limit's value stays as it is. One whose value differs
//   (or was wrong) gets the new value in place: the key's spelling, the spaces around '=' and a
//   ';' comment after the value stay.
// - A key line goes (its line only) when the key is no longer set: a min or max without a
//   value, any key of a channel without a limit (hold_ms or stale_ms alone would be a fault).
// - A key the channel's section lacks is added, in the order min, max, hold_ms, stale_ms, after
//   the section's last key line (right below its header when it has none), when its value is
//   not the one the reader takes for a missing key: hold_ms 500 and stale_ms 2000 stay left out.
//   A channel given several sections gets them in its last one.
// - A channel with a limit and no section gets one at the end, after a blank line, in the
//   order V, A, RPM, C, written as SafetyLimitsText writes it.
// - A channel's section left with no key line and no comment goes: its header and its blank
//   lines (a leftover empty header would say nothing).
// - New lines end as the file's first line does (CR LF stays CR LF).
//
// Lines the strict reader refuses, which the dialog showed what it could of so that the user
// could mend them, are mended so that the text reads back to the limits, and nothing the user
// wrote is lost:
// - a '#' comment becomes a ';' comment ('#' to ';');
// - a channel's section line that is not just "[C]" ("[C", "[ C ]", "[C] hot") becomes "[C]",
//   and what followed its ']' becomes a comment line below it;
// - of a key given twice, the last line holds the value (it is the one the dialog showed) and
//   the earlier ones become comments;
// - lines that cannot be placed (unknown sections with all their lines, unknown keys, keys
//   outside a section, lines that are neither "[section]" nor "key=value") become comments:
//   ';' is put before them.
QByteArray UpdateSafetyLimitsText(const QByteArray &file, const TSafetyLimits &limits);
