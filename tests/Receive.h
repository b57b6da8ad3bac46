// A line as the port hands it to the receive assembly, ended by a carriage return, into the
// window's session, which decodes it and has the window show it.
#pragma once

#include "acquisition/RxLine.h"
#include "session/BenchSession.h"
#include "windows/FormMain.h"

#include <QByteArray>

inline void Receive(TFormMain &form, const QByteArray &line)
{
    const QByteArray bytes = line + '\r';
    RxAssemble(bytes.constData(), int32_t(bytes.size()), [&form] { form.Session()->TakeLine(); });
}
