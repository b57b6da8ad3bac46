// Publishing the window's run to a broker: started from publish.ini (or --publish) at start-up
// and again after the Sharing dialog, with the link's state in the panel beside the status bar.
// The publisher is a view of the session: it only reads it, and nothing comes back.
#include "mqtt/PublishSettings.h"
#include "sharing/SessionPublisher.h"
#include "widgets/StatusBar.h"
#include "windows/FormMain.h"
#include "windows/SharingDialog.h"
#include "windows/SharingTexts.h"
#include "windows/WatchCommands.h"

#include <QAction>
#include <QDir>
#include <QTimer>

namespace {

// The tool tip's counts are brought up to date this often while publishing.
constexpr int kSharingRefreshMs = 1000;

} // namespace

void TFormMain::bindSharing()
{
    m_sharingTimer = new QTimer(this);
    m_sharingTimer->setInterval(kSharingRefreshMs);
    connect(m_sharingTimer, &QTimer::timeout, this, [this] { guard([this] { showSharing(); }); });
    connect(ActionSharing, &QAction::triggered, this, [this] { guard([this] { EditSharing(); }); });
    connect(ActionWatch, &QAction::triggered, this, [this] { guard([this] { AskAndWatch(this, QDir::currentPath()); }); });
    connect(ActionFleet, &QAction::triggered, this,
            [this] { guard([this] { AskAndListFleet(this, QDir::currentPath()); }); });
}

void TFormMain::StartPublishing()
{
    delete m_publisher;   // the waiting events go out, then the status says offline
    m_publisher = nullptr;
    m_sharingError.clear();
    const TPublishSettings settings = LoadPublishSettings(QDir::currentPath(), m_publishUrl);
    if (settings.State == TSettingsState::Error)
        m_sharingError = settings.Error;
    else if (settings.State == TSettingsState::Ok && (settings.Enabled || !m_publishUrl.isEmpty())) {
        m_publisher = new TSessionPublisher(*m_session, settings.Broker, this);
        m_notConnectedSince = QTime::currentTime();
        m_sharingConnected = false;
        m_sharingWhere = settings.Broker.Address.Text();
        connect(m_publisher->Publisher(), &TBenchPublisher::LinkChanged, this,
                [this](const TLinkStatus &link) { guard([this, link] { sharingLinkChanged(link); }); });
    }
    if (m_publisher)
        m_sharingTimer->start();
    else
        m_sharingTimer->stop();
    showSharing();
}

void TFormMain::sharingLinkChanged(const TLinkStatus &link)
{
    if (link.State != TLinkState::Connected && m_sharingConnected)
        m_notConnectedSince = QTime::currentTime();
    m_sharingConnected = link.State == TLinkState::Connected;
    showSharing();
}

void TFormMain::showSharing()
{
    TSharingState state;
    state.Error = m_sharingError;
    if (m_publisher) {
        TBenchPublisher *publisher = m_publisher->Publisher();
        const TPublisherCounts counts = publisher->Counts();
        state.Publishing = true;
        state.Link = publisher->Link();
        state.NotConnectedSince = m_notConnectedSince;
        state.LinesDropped = counts.LinesDropped;
        state.EventsWaiting = counts.EventsWaiting;
        state.Where = m_sharingWhere;
    }
    const QString text = SharingPanelText(state);
    SBShare->SetPanelText(0, text);
    SBShare->SetPanelToolTip(0, SharingToolTip(state));
    SBShare->setVisible(!text.isEmpty());
}

void TFormMain::EditSharing()
{
    TSharingDialog dialog(QDir::currentPath(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // the file the user just wrote rules from now on, not the command line
    m_publishUrl.clear();
    StartPublishing();
}
