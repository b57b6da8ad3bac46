// Any file as limits.ini: it is in force or not, never both, with a message either way; limits
// in force pass CheckSafetyLimits, and written back (into the file's own text or as new text)
// they read back the same.
#include "limits/SafetyLimits.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("limits.ini"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    {
        QFile f(in);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const TLimitsLoad load = LoadSafetyLimits(in);
    check(!load.Message.isEmpty());
    if (load.Status != TLimitsStatus::InForce) {
        check(load.Limits == TSafetyLimits());
        return 0;
    }
    check(CheckSafetyLimits(load.Limits).isEmpty());

    QString why;
    check(SaveSafetyLimits(in, load.Limits, &why));
    const TLimitsLoad updated = LoadSafetyLimits(in);
    check(updated.Status == TLimitsStatus::InForce && updated.Limits == load.Limits);

    QFile::remove(fresh);
    {
        QFile f(fresh);
        check(f.open(QIODevice::WriteOnly));
        f.write(SafetyLimitsText(load.Limits).toUtf8());
    }
    const TLimitsLoad reread = LoadSafetyLimits(fresh);
    check(reread.Status == TLimitsStatus::InForce && reread.Limits == load.Limits);
    return 0;
}
