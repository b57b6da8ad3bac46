// How watchers and the fleet list are reached.
#include "windows/WatchCommands.h"

#include "windows/FleetWindow.h"
#include "windows/WatchWindow.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

// A bench name stands in for the fleet list, which watches every bench.
constexpr const char *kAnyBench = "fleet";

// publish.ini's broker, without its bench, to offer: "mqtt://broker.lab:1883/".
QString offeredBroker(const QString &folder)
{
    const TPublishSettings settings = LoadPublishSettings(folder);
    // Without usable settings the dialog offers only the scheme, for the user to type the rest.
    if (settings.State != TSettingsState::Ok)
        return QStringLiteral("mqtt://");
    const QString text = settings.Broker.Address.Text();
    return text.left(text.lastIndexOf(u'/') + 1);
}

} // namespace

bool WatchSettings(const QString &folder, const QString &address, bool fleet, TBrokerSettings *settings, QString *why)
{
    QString text = address.trimmed();
    // Only an address with "://" is completed; one without it goes to the parser as typed.
    const qsizetype host = text.indexOf(QLatin1String("://"));
    if (fleet && host >= 0) {
        // Searching from host + 3 skips the "://" itself, so this finds the slash after the host.
        const qsizetype slash = text.indexOf(u'/', host + 3);
        if (slash < 0)
            text += QLatin1Char('/') + QLatin1String(kAnyBench);
        else if (slash == text.size() - 1)
            text += QLatin1String(kAnyBench);
    }
    const TAddressParse parse = ParseBrokerAddress(text);
    if (!parse.Ok) {
        *why = QStringLiteral("%1: %2").arg(address, parse.Error);
        return false;
    }
    // Read with the completed text, so a fleet's added bench is part of what is loaded; its error
    // text is passed on unchanged.
    const TPublishSettings read = LoadPublishSettings(folder, text);
    if (read.State != TSettingsState::Ok) {
        *why = read.Error;
        return false;
    }
    *settings = read.Broker;
    return true;
}

TWatchWindow *OpenWatcher(QWidget *parent, const QString &folder, const QString &address, QString *why)
{
    TBrokerSettings settings;
    if (!WatchSettings(folder, address, false, &settings, why))
        return nullptr;
    auto *window = new TWatchWindow(settings, folder, parent);
    // The window deletes itself when closed, so the returned pointer must not be kept past that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

TFleetWindow *OpenFleet(QWidget *parent, const QString &folder, const QString &address, QString *why)
{
    TBrokerSettings settings;
    if (!WatchSettings(folder, address, true, &settings, why))
        return nullptr;
    auto *window = new TFleetWindow(settings, folder, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

void AskAndWatch(QWidget *parent, const QString &folder)
{
    bool ok = false;
    const QString address = QInputDialog::getText(parent, QObject::tr("Watch a bench"),
                                                  QObject::tr("The broker and the bench (mqtt://HOST[:PORT]/BENCH):"),
                                                  QLineEdit::Normal, offeredBroker(folder), &ok);
    QString why;
    // A cancelled or empty answer does nothing; only a failed open shows a box.
    if (ok && !address.isEmpty() && !OpenWatcher(parent, folder, address, &why))
        QMessageBox::warning(parent, QObject::tr("Watch a bench"), why);
}

void AskAndListFleet(QWidget *parent, const QString &folder)
{
    bool ok = false;
    const QString address = QInputDialog::getText(parent, QObject::tr("Benches on a broker"),
                                                  QObject::tr("The broker (mqtt://HOST[:PORT]):"), QLineEdit::Normal,
                                                  offeredBroker(folder), &ok);
    QString why;
    // Same as for a single bench: only an address that cannot be used is reported.
    if (ok && !address.isEmpty() && !OpenFleet(parent, folder, address, &why))
        QMessageBox::warning(parent, QObject::tr("Benches on a broker"), why);
}
