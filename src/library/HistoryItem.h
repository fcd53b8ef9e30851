#pragma once
// One capture-history record as the library reads it. Main thread for the readers.
#include <QString>

#include <optional>
#include <vector>

class CaptureRecords;

// A file path and, when the record carries one, the moment it was recorded in seconds
// since 1970.
struct HistoryItem {
    QString path;
    std::optional<double> date;

    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// The stored capture history, newest first.
std::vector<HistoryItem> historyItems(const CaptureRecords& records);
