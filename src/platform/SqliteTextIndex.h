#pragma once
// The text index in an SQLite database of its own (WAL journal), one row per path, with
// a trigram full-text index over the folded texts and file names so that a query of
// three characters or more reads only the rows that can match, and an index of single
// characters and pairs for shorter queries. Rows folded by earlier rules than the
// folding function's are folded again in the background after the database opens.
//
// One connection per store. Writes are queued and applied, one transaction each, on
// the store's own thread; a read first applies whatever is still queued, so it sees
// every write called before it. A batch of the background work gives way to a read that
// comes meanwhile, and a read of paths no longer wanted stops within a few hundred rows,
// so that a newer query soon has the connection. The folders it makes are 0700, and the database and its
// journal files 0600: they hold the text of the user's captures.
//
// The database is opened, and checked page by page, on the store's thread: the
// constructor returns at once and the first read or write waits for it. A database that
// cannot be used (damaged, not a database, a directory or other non-regular file in its
// place) is renamed aside, never deleted, and a fresh one started in its
// place; the rows that still read are then copied from it into the fresh one, a batch at
// a time on the store's thread, reads answered in between (see TextIndexSalvage.h: it
// always ends, and where it got to is kept so that the next start goes on from there).
// Only damage sets a database aside: a file that cannot be opened for a while, or
// refuses to be written, keeps its place. A database that may only be
// read (its disk or folder read-only, or the file made read-only by its owner) is read
// into memory and searched there, new entries with it, for the session. A folder or file
// that is not the user's own, or a link, is never used: the index then lives in memory
// for the session, as it does where no database can be made. Nothing on the way to the
// folder may belong to another user either; the folders that are missing are made, and
// the modes of those that were there are left as their owner set them. Each of these,
// and writes that fail (a full disk), is told to the trouble handler.
//
// No caller's code runs under the store's lock: the trouble handler, the completions of
// writes and the chunks of pathsContaining are called once it is released, so that they
// may take their time, or call the store, without holding up its other users.
#include "platform/TextIndexStore.h"

#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct sqlite3;

class SqliteTextIndex final : public TextIndexStore {
  public:
    using Folding = std::function<QString(const QString&)>;

    // Every connection the store opens, before it is used (tests narrow it: a page limit
    // stands in for a full disk).
    using ConnectionSetUp = std::function<void(sqlite3*)>;

    // Opens (or creates) the database at `file` on the store's thread.
    SqliteTextIndex(const QString& file, Folding fold, ConnectionSetUp setUp = {});
    // Applies the writes still queued, then closes the database.
    ~SqliteTextIndex() override;
    SqliteTextIndex(const SqliteTextIndex&) = delete;
    SqliteTextIndex& operator=(const SqliteTextIndex&) = delete;

    // In the user's XDG data folder: ~/.local/share/Caselume/TextIndex.sqlite.
    static QString standardPath();
    // The suffix of a database set aside, before the moment it was: "….set-aside-<UTC>".
    static constexpr const char* SET_ASIDE_SUFFIX = ".set-aside-";

    void setText(const QString& path, const QString& text) override;
    void addTexts(const QMap<QString, QString>& texts) override;
    void addMissingTexts(const QMap<QString, QString>& texts, std::function<void(bool stored)> done) override;
    bool addTextsNow(const QMap<QString, QString>& texts) override;

    bool isEmpty() override;
    QMap<QString, QString> texts() override;
    void pathsContaining(const QString& foldedQuery,
                         const std::function<bool(const QStringList& paths)>& chunk) override;
    QHash<QString, QString> textsOf(const QStringList& paths) override;

    void setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) override;

    // Whether the index is kept in memory only, its file being refused, read-only, or
    // unusable and impossible to replace. Waits for the database to be opened.
    bool inMemory() override;
    QString folded(const QString& text) override { return fold_(text); }

    // The writes made before the store goes are kept.
    void prepareToClose() override;
    // Waits up to `msecs` for the work of the store's thread (the open, a copy from a
    // database set aside, the background batches) to be done; whether it is.
    bool waitForBackgroundWork(int msecs);

  private:
    struct Write {
        enum Kind {
            // A single path's reading: its empty text removes the entry.
            replaceOne,
            addOrReplace,
            addMissing,
        };
        QMap<QString, QString> texts;
        Kind kind = addOrReplace;
        std::function<void(bool stored)> done;
    };

    // `unusable` is damage: the file is set aside. `cannotOpen` is any other failure to
    // open or prepare it: it is left as it is and the index kept in memory.
    enum class Opening { opened, unusable, notOurs, readOnly, cannotOpen };

    struct Salvage;
    class Hold;

    void enqueue(Write write);
    // With databaseMutex_ held: opens the database if that is still to do, then applies
    // every queued write, oldest first.
    void applyQueued();
    bool apply(const Write& write);
    bool applyOnce(const Write& write, int& failure);
    // With databaseMutex_ held: folds the journal back into the database once many
    // entries have been written and nothing more is queued.
    void checkpointAfterLargeWrites();
    void ensureOpen();
    // Opens file_, setting aside what is there when it cannot be used.
    void open();
    // `refused` gets the file found not to be the user's own.
    Opening tryOpen(const QString& path, QString* refused = nullptr);
    void close();
    // Renames the database and its journal files aside and opens a fresh one.
    void startAfresh();
    // Keeps the index in memory for the session, for `trouble`.
    void keepInMemory(const TextIndexTrouble& trouble);
    // Keeps the index in memory for the session with what file_ holds, for `trouble`.
    void openReadOnly(const TextIndexTrouble& trouble);
    // A connection that only reads the database at `path`, or none; closing the store
    // interrupts what it runs. Closed by closeReader.
    sqlite3* openToRead(const QString& path);
    void closeReader(sqlite3* db);
    // With databaseMutex_ held: starts copying the rows of `from` that still read into the
    // database; where it got to is kept in the database, so the next start goes on.
    void startSalvage(const QString& from);
    // With databaseMutex_ held: goes on with the copies the last session left unfinished.
    void resumeSalvage();
    // On the writer's thread: copies one batch, then queues the next.
    void salvage(const std::shared_ptr<Salvage>& salvage);
    void reportWriteFailure(int code);
    // With databaseMutex_ held: has the handler told, once the lock is released, if this
    // kind of trouble is new.
    void report(const TextIndexTrouble& trouble);
    // Calls what was left for the callers while the lock was held. Without the lock.
    void callOut();
    // Whether `code` says the database file itself is unusable.
    static bool isUnusable(int code);
    // Runs `read` after the queued writes; a database found broken starts afresh, empty.
    template <class Read> auto read(Read read);
    // With databaseMutex_ held: whether rows older than the letter index are still to be
    // added to it.
    bool hasPairBacklog();
    // With databaseMutex_ held, at open: notes the folding the rows are folded with; rows
    // folded otherwise become the backlog of rows to fold again. When it cannot (a full
    // disk), the rows keep their folding until a later start.
    void noteFolding();
    bool hasRefoldBacklog();
    // With databaseMutex_ held: folds a batch of that backlog again; whether it could.
    bool refold();
    // On the writer's thread: folds a batch of rows again, or else adds a batch of the
    // backlog to the letter index, then queues the next.
    void fillBacklogs();

    QString file_;
    Folding fold_;
    ConnectionSetUp setUp_;
    std::atomic<bool> inMemory_ = false;
    std::atomic<bool> closing_ = false;
    std::mutex checkMutex_;       // closing_ set, checking_ and reading_
    sqlite3* checking_ = nullptr; // the connection while its check at open runs
    std::set<sqlite3*> reading_;  // those of openToRead, while they are open

    std::mutex databaseMutex_;            // the connection and everything done with it
    std::atomic<int> readersWaiting_ = 0; // reads waiting for databaseMutex_, or under way
    sqlite3* db_ = nullptr;
    bool opened_ = false;
    qsizetype writtenSinceCheckpoint_ = 0;

    std::mutex troubleMutex_;
    std::function<void(const TextIndexTrouble&)> troubleHandler_;
    std::set<TextIndexTrouble::Kind> told_;
    std::vector<TextIndexTrouble> untold_; // met before there was a handler

    std::mutex outboxMutex_;
    std::vector<std::function<void()>> outbox_; // callers' code, to call without the lock

    std::mutex queueMutex_;
    std::deque<Write> queue_;
    QThreadPool writer_; // one thread: the writes' order is the calls'
};
