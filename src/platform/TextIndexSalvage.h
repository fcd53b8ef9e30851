#pragma once
// Reading back the rows that still read from a damaged text index database, a batch at a
// time, in the order of their ids.
//
// A damaged B-tree answers a seek with what it should not: an error at a page, rows that
// end early, or rows whose ids fall back (…236, 237, then 2) and go round the same pages
// for ever. The salvage takes a row only when its id is above the last one taken, treats
// a row that falls back like an error, and jumps past a bad stretch in steps that double,
// then halve back to where rows read again. Every id it computes stays within 0 and the
// largest id: a row with the largest id ends it. Its work is bounded (seeks and rows
// stepped over), so even a file damaged in ways not foreseen is done with in bounded time;
// what it leaves stays in the file, which is never changed.
#include <QMap>
#include <QString>

#include <cstdint>
#include <limits>

struct sqlite3;
struct sqlite3_stmt;

// The rows of a database, found by id.
class SalvageSource {
  public:
    enum class Step {
        row,
        // No row from there on.
        end,
        // The file cannot be read there.
        damaged,
        // Interrupted: the store is closing.
        stopped,
    };
    struct Row {
        qint64 id = 0;
        QString path;
        QString text;
    };

    virtual ~SalvageSource() = default;
    // Reads the first row whose id is `from` or more, as the file tells it.
    virtual Step seek(qint64 from, Row& row) = 0;
    // Reads the row after the last one read.
    virtual Step next(Row& row) = 0;
};

// How far a salvage has got, and what it may still spend.
struct SalvagePlace {
    static constexpr qint64 LAST_ID = std::numeric_limits<qint64>::max();

    // The first row id not yet taken; never lower than before, never below 0.
    qint64 next = 0;
    // No more rows are to be read: the source ended, the largest id was taken, or the
    // work allowed was spent.
    bool finished = false;
    // Seeks, and rows stepped over, still allowed.
    qint64 seeksLeft = 20'000;
    qint64 stepsLeft = 200'000;
};

// The work allowed to the salvage of a file of `bytes` bytes: enough to step over every
// row such a file can hold, and to seek past thousands of bad stretches.
SalvagePlace salvageBudget(qint64 bytes);

// Reads rows from `place.next` into `rows` (path -> text; rows without either are
// skipped) until it holds `batch` of them or `place` is finished. Returns false only
// when interrupted (`place` then stays as it was at the last row taken).
bool readSalvageBatch(SalvageSource& source, SalvagePlace& place, int batch, QMap<QString, QString>& rows);

// The rows of the entries table of a connection that reads the damaged file.
class SqliteSalvageSource final : public SalvageSource {
  public:
    explicit SqliteSalvageSource(sqlite3* db);
    ~SqliteSalvageSource() override;
    SqliteSalvageSource(const SqliteSalvageSource&) = delete;
    SqliteSalvageSource& operator=(const SqliteSalvageSource&) = delete;

    Step seek(qint64 from, Row& row) override;
    Step next(Row& row) override;

  private:
    Step read(int code, Row& row);

    sqlite3_stmt* query_ = nullptr;
};
