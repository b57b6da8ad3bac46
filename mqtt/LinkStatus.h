// The state of a connection to the broker, as the window, the headless recorder and a watcher
// show it: connected, or not and why.
#pragma once

#include <QString>

enum class TLinkState { Connecting, Connected, NotConnected };

enum class TLinkFault {
    None,
    Unreachable,   // nothing answers at the address (refused, no route, timed out)
    UnknownHost,   // the host name cannot be looked up
    Refused,       // the broker refused the user name or password
    Certificate,   // the broker's certificate was not accepted (not signed by the CA, another host)
    CaFile,        // the CA file cannot be used
    Lost,          // the connection broke
    Silent,        // the broker stopped answering (frozen, or the network between)
    Protocol,      // anything else the broker or the library said
};

struct TLinkStatus
{
    TLinkState State = TLinkState::NotConnected;
    TLinkFault Fault = TLinkFault::None;
    // For people: "connected to broker.lab:8883", "not connected: broker.lab:8883 refused the
    // user name or password; next try in 4 s"
    QString Text;
};

// The delay before the next try after failures tries in a row failed (1 for the first): 1 s,
// doubled each time up to 15 s; jitter (0 to 1) spreads it by up to a fifth either way, so
// that benches cut off together do not come back all at once.
constexpr int kFirstRetryMs = 1000;
constexpr int kMaxRetryMs = 15000;
int RetryDelayMs(int failures, double jitter);
