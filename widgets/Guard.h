// The boundary every event handler runs inside: an error that escapes a handler is shown in
// the standard exception display and the program goes on.
#pragma once

#include "base/Exception.h"

#include <QString>

#include <exception>

// A message box with the error's message, the given caption (the program's title), an error
// icon and OK.
void ShowException(const QString &caption, const QString &message);

template <typename Handler>
void Guarded(const QString &caption, Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(caption, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(caption, QString());   // a thrown value that is not an error object
    }
}
