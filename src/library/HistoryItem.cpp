/*
 * Copies the path and date of each capture record into a history item, keeping the order of the
 * records.
 */
#include "library/HistoryItem.h"

#include "core/CaptureRecords.h"

std::vector<HistoryItem> historyItems(const CaptureRecords& records) {
    const std::vector<CaptureRecord> history = records.history();
    std::vector<HistoryItem> items;
    items.reserve(history.size());
    for (const CaptureRecord& record : history)
        items.push_back({record.path, record.date});
    return items;
}
