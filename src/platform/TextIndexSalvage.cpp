#include "platform/TextIndexSalvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace {

using Step = SalvageSource::Step;

// The largest jump past a bad stretch; saturated at the largest id besides.
constexpr qint64 LONGEST_JUMP = qint64(1) << 62;

// Whether rows read again from `from`: the source ends there, or its first row is not
// below `from`. None when interrupted.
std::optional<bool> readsFrom(SalvageSource& source, SalvagePlace& place, qint64 from) {
    --place.seeksLeft;
    SalvageSource::Row row;
    const Step step = source.seek(from, row);
    if (step == Step::stopped) return std::nullopt;
    return step == Step::end || (step == Step::row && row.id >= from);
}

// Moves `place.next`, where the rows do not read, past the stretch that does not: twice
// as far each time until a seek reads, then halved back to the first id from which the
// rows read again. False when interrupted.
bool jumpPastBadStretch(SalvageSource& source, SalvagePlace& place) {
    qint64 bad = place.next;
    qint64 good = 0;
    qint64 jump = 1;
    for (;;) {
        if (place.seeksLeft <= 0 || bad == SalvagePlace::LAST_ID) {
            place.finished = true;
            return true;
        }
        const qint64 probe = bad + std::min(jump, SalvagePlace::LAST_ID - bad);
        const std::optional<bool> reads = readsFrom(source, place, probe);
        if (!reads) return false;
        if (*reads) {
            good = probe;
            break;
        }
        bad = probe;
        jump = std::min(jump * 2, LONGEST_JUMP);
    }
    while (good - bad > 1 && place.seeksLeft > 0) {
        const qint64 middle = bad + (good - bad) / 2;
        const std::optional<bool> reads = readsFrom(source, place, middle);
        if (!reads) return false;
        (*reads ? good : bad) = middle;
    }
    place.next = std::max(place.next, good);
    return true;
}

} // namespace

SalvagePlace salvageBudget(qint64 bytes) {
    SalvagePlace place;
    // A row takes a few bytes at the least; a seek reads a page or a few.
    place.stepsLeft = 200'000 + std::max<qint64>(0, bytes) / 8;
    place.seeksLeft = 20'000;
    return place;
}

bool readSalvageBatch(SalvageSource& source, SalvagePlace& place, int batch, QMap<QString, QString>& rows) {
    if (place.next < 0) place.next = 0;
    SalvageSource::Row row;
    while (!place.finished && rows.size() < batch) {
        if (place.seeksLeft <= 0) {
            place.finished = true;
            break;
        }
        --place.seeksLeft;
        Step step = source.seek(place.next, row);
        const qint64 seekFrom = place.next;
        bool brokeOff = false;
        for (;;) {
            if (step == Step::stopped) return false;
            if (step == Step::end) {
                place.finished = true;
                break;
            }
            // A row below the last taken is one this seek gave already or an earlier
            // one: the pages from here on go round, or lead astray.
            if (step == Step::damaged || row.id < place.next) {
                brokeOff = true;
                break;
            }
            if (!row.path.isEmpty() && !row.text.isEmpty()) rows.insert(row.path, row.text);
            if (row.id == SalvagePlace::LAST_ID) {
                place.finished = true;
                break;
            }
            place.next = row.id + 1;
            if (rows.size() >= batch) break;
            if (--place.stepsLeft < 0) {
                place.finished = true;
                break;
            }
            step = source.next(row);
        }
        if (!brokeOff) continue;
        // Rows taken since the seek: a seek from where they broke off may still read.
        if (place.next > seekFrom) continue;
        if (!jumpPastBadStretch(source, place)) return false;
    }
    return true;
}

SqliteSalvageSource::SqliteSalvageSource(sqlite3* db) {
    if (sqlite3_prepare_v2(db, "SELECT id, path, text FROM entries WHERE id >= ?1 ORDER BY id", -1, &query_,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(query_);
        query_ = nullptr;
    }
}

SqliteSalvageSource::~SqliteSalvageSource() {
    sqlite3_finalize(query_);
}

SalvageSource::Step SqliteSalvageSource::seek(qint64 from, Row& row) {
    // Without the table (its schema unreadable) nothing can be found by id.
    if (!query_) return Step::end;
    sqlite3_reset(query_);
    sqlite3_bind_int64(query_, 1, from);
    return read(sqlite3_step(query_), row);
}

SalvageSource::Step SqliteSalvageSource::next(Row& row) {
    if (!query_) return Step::end;
    return read(sqlite3_step(query_), row);
}

SalvageSource::Step SqliteSalvageSource::read(int code, Row& row) {
    switch (code & 0xff) {
    case SQLITE_ROW: {
        const auto column = [&](int n) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query_, n)),
                                     sqlite3_column_bytes(query_, n));
        };
        row.id = sqlite3_column_int64(query_, 0);
        row.path = column(1);
        row.text = column(2);
        return Step::row;
    }
    case SQLITE_DONE:
        return Step::end;
    case SQLITE_INTERRUPT:
        return Step::stopped;
    default:
        return Step::damaged;
    }
}
