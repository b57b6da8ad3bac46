// The file a run report goes to.
#include "review/ReportName.h"

#include <QFileInfo>

QString DefaultReportFile(const QString &recording, const std::function<bool(const QString &)> &exists)
{
    const QFileInfo info(recording);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // The folder is the path less its file name, separator kept; a name without suffix keeps it
    // whole, so "data/run" gives data/run.pdf, then data/run-2.pdf up to kMaxReportNumber.
    const QString folder = recording.left(recording.size() - info.fileName().size());
    for (int n = 1; n <= kMaxReportNumber; ++n) {
        const QString name = folder + base + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".pdf");
        if (!exists(name))
            return name;
    }
    return QString();
}
