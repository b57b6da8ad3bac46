// A line as the port hands it to the receive assembly, ended by a carriage return, into a
// window's decoder.
#pragma once

#include "acquisition/RxLine.h"
#include "windows/FormMain.h"

#include <QByteArray>

inline void Receive(TFormMain &form, const QByteArray &line)
{
    const QByteArray bytes = line + '\r';
    RxAssemble(bytes.constData(), int32_t(bytes.size()), [&form] { form.Parse(); });
}
