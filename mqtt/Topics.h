// The topics a bench publishes under, rotavolt/BENCH/..., a public contract (README, "Many
// benches"): what Telegraf, Node-RED and the watchers subscribe to.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

enum class TTopic {
    Status,     // retained: online (with what the bench does) or offline (the last will)
    Readings,   // decoded lines, QoS 0
    Events,     // every event row a recording gets, QoS 1
    Steps,      // the step summaries of the program that ended last, retained, QoS 1
};

constexpr TTopic kTopics[] = {TTopic::Status, TTopic::Readings, TTopic::Events, TTopic::Steps};

// "status", "readings", "events", "steps".
const char *TopicWord(TTopic topic);

// "rotavolt/BENCH/status" and so on, UTF-8.
QByteArray TopicName(QStringView bench, TTopic topic);

// Every bench's status: what a list of the fleet subscribes to.
constexpr const char *kFleetStatusFilter = "rotavolt/+/status";

// The bench and the kind of a topic name "rotavolt/BENCH/WORD"; false for any other name.
bool SplitTopicName(QByteArrayView name, QString *bench, TTopic *topic);
