#include "platform/SqliteTextIndex.h"

#include "platform/OwnFiles.h"
#include "platform/SqliteStatement.h"
#include "platform/TextIndexSalvage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr mode_t PRIVATE_FILE = 0600;
constexpr int BUSY_TIMEOUT_MS = 5000;
// The journal file is cut back to this after it has been folded into the database.
constexpr const char* JOURNAL_SIZE_LIMIT = "PRAGMA journal_size_limit = 33554432";
// After this many entries written (a move of an older index, a rebuild), the journal is
// folded back into the database and emptied rather than left as large as what was added.
constexpr qsizetype CHECKPOINT_AFTER_ENTRIES = 1000;

// Columns small enough to stay in a row's first page come first.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS entries(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    text TEXT NOT NULL,
    folded TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS search USING fts5(
    folded, name, content='entries', content_rowid='id', tokenize='trigram case_sensitive 1');
CREATE TRIGGER IF NOT EXISTS entries_added AFTER INSERT ON entries BEGIN
    INSERT INTO search(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
CREATE TRIGGER IF NOT EXISTS entries_removed AFTER DELETE ON entries BEGIN
    INSERT INTO search(search, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
END;
CREATE TRIGGER IF NOT EXISTS entries_changed AFTER UPDATE ON entries BEGIN
    INSERT INTO search(search, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
    INSERT INTO search(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
)sql";

// The paths in the order they were added, read without the rows' texts: a list of every
// path, or of those a query found, reads this instead of the whole table.
const char* const PATH_ORDER = "CREATE INDEX IF NOT EXISTS entries_in_order ON entries(id, path);";

// Queries of one or two code points, which the trigram index cannot answer, are answered
// by an index of every code point and every pair of consecutive code points (no
// positions: each is one token). Rows older than this index itself are added to it a
// batch at a time after the database opens; until then `pairs_backlog` holds their range,
// the triggers leave them alone, and such queries scan.
const char* const PAIRS = R"sql(
CREATE VIRTUAL TABLE pairs USING fts5(
    folded, name, content='entries', content_rowid='id', tokenize='caselume_letters', detail='none');
CREATE TABLE pairs_backlog(first INTEGER NOT NULL, last INTEGER NOT NULL);
INSERT INTO pairs_backlog SELECT min(id), max(id) FROM entries HAVING count(*) > 0;
CREATE TRIGGER entries_paired AFTER INSERT ON entries
WHEN NOT EXISTS (SELECT 1 FROM pairs_backlog WHERE new.id BETWEEN first AND last) BEGIN
    INSERT INTO pairs(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
CREATE TRIGGER entries_unpaired AFTER DELETE ON entries
WHEN NOT EXISTS (SELECT 1 FROM pairs_backlog WHERE old.id BETWEEN first AND last) BEGIN
    INSERT INTO pairs(pairs, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
END;
CREATE TRIGGER entries_repaired AFTER UPDATE ON entries
WHEN NOT EXISTS (SELECT 1 FROM pairs_backlog WHERE old.id BETWEEN first AND last) BEGIN
    INSERT INTO pairs(pairs, rowid, folded, name) VALUES ('delete', old.id, old.folded, old.name);
    INSERT INTO pairs(rowid, folded, name) VALUES (new.id, new.folded, new.name);
END;
)sql";

// What an earlier database holds in place of that index: nothing, or an index of pairs
// alone whose tokens could hold U+0000. It is dropped whole, never read.
const char* const EARLIER_PAIRS = R"sql(
DROP TRIGGER IF EXISTS entries_paired;
DROP TRIGGER IF EXISTS entries_unpaired;
DROP TRIGGER IF EXISTS entries_repaired;
DROP TABLE IF EXISTS pairs;
DROP TABLE IF EXISTS pairs_backlog;
)sql";

// One batch of the backlog, oldest rows first; small enough that a search waiting for it
// waits a few tens of milliseconds.
const char* const PAIRS_BATCH = R"sql(
INSERT INTO pairs(rowid, folded, name)
    SELECT id, folded, name FROM entries, pairs_backlog WHERE id BETWEEN first AND min(last, first + 249);
UPDATE pairs_backlog SET first = first + 250;
DELETE FROM pairs_backlog WHERE first > last;
)sql";

const char* const UPSERT = "INSERT INTO entries(path, name, text, folded) VALUES (?1, ?2, ?3, ?4) "
                           "ON CONFLICT(path) DO UPDATE SET name = excluded.name, text = excluded.text, "
                           "folded = excluded.folded WHERE text IS NOT excluded.text";
const char* const ADD_MISSING = "INSERT INTO entries(path, name, text, folded) VALUES (?1, ?2, ?3, ?4) "
                                "ON CONFLICT(path) DO NOTHING";
const char* const REMOVE = "DELETE FROM entries WHERE path = ?1";

// The folding the rows were folded with, told by what it makes of a sample, and the range
// of rows (by id) still to be folded again since it changed; none when all are done.
const char* const FOLDING =
    "CREATE TABLE IF NOT EXISTS folding(sample TEXT NOT NULL, first INTEGER, last INTEGER)";
// Rows folded again in one transaction: reads and writes come in between.
constexpr int REFOLD_BATCH = 100;

// Text that shows the rules of a folding: case, accents, Vietnamese, Greek, Cyrillic,
// Hangul syllables, kana sound marks, ligatures, dotted I and U+0000.
QString foldingSample() {
    return QStringLiteral("Aa É é ö ß İ ﬁ Ωά Ёй Việt 한국어 하 ガカ ｶﾞ 駅 e\u0301") + QChar(0) +
           QStringLiteral("x");
}

// The trigram index answers only queries of three code points or more; the letter index
// those of one or two.
constexpr qsizetype TRIGRAM = 3;
constexpr qsizetype PAIR = 2;
// Paths handed on at once by pathsContaining: a first screenful, then larger batches.
constexpr qsizetype FIRST_CHUNK = 100;
constexpr qsizetype CHUNK = 4000;
// A read that finds few paths hands its chunk, and so asks whether it is still wanted,
// after this many rows read: about a millisecond of a scan.
constexpr int ROWS_BETWEEN_ASKS = 300;
// A background batch gives way to a read that comes, asked every this many virtual
// machine steps.
constexpr int STEPS_BETWEEN_ASKS = 2000;

QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The tokenizer of the letter index: every code point of a text (UTF-8) and every two
// consecutive ones are a token; a query is one token as it stands. U+0000 is a break, in
// no token: tokens that hold it turn the FTS5 index inconsistent.
int pairsCreate(void*, const char**, int, Fts5Tokenizer** made) {
    static int none;
    *made = reinterpret_cast<Fts5Tokenizer*>(&none);
    return SQLITE_OK;
}

void pairsDelete(Fts5Tokenizer*) {}

int pairsTokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
                  int (*token)(void*, int, const char*, int, int, int)) {
    if (flags & FTS5_TOKENIZE_QUERY) return size > 0 ? token(context, 0, text, size, 0, size) : SQLITE_OK;
    int previous = -1; // the code point before, none after a break
    for (int at = 0; at < size;) {
        int next = at + 1;
        while (next < size && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        if (text[at] == 0) {
            previous = -1;
            at = next;
            continue;
        }
        if (const int code = token(context, 0, text + at, next - at, at, next); code != SQLITE_OK)
            return code;
        if (previous >= 0) {
            if (const int code = token(context, 0, text + previous, next - previous, previous, next);
                code != SQLITE_OK)
                return code;
        }
        previous = at;
        at = next;
    }
    return SQLITE_OK;
}

// Makes the letter tokenizer known to `db`: every connection needs it before it touches
// the entries. Under its earlier name too, which an earlier index needs to be dropped.
bool registerPairTokenizer(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api || api->iVersion < 2) return false;
    fts5_tokenizer tokenizer{pairsCreate, pairsDelete, pairsTokenize};
    return api->xCreateTokenizer(api, "caselume_letters", nullptr, &tokenizer, nullptr) == SQLITE_OK &&
           api->xCreateTokenizer(api, "caselume_pairs", nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

bool hasTable(sqlite3* db, const char* name) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = ?1", -1, &statement, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

// Whether the letter index is there, made by the letter tokenizer.
bool hasLetterIndex(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT 1 FROM sqlite_master WHERE name = 'pairs' AND sql LIKE '%caselume_letters%'", -1,
            &statement, nullptr) != SQLITE_OK)
        return false;
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

// Adds the letter index to a database made before it, in place of what it had, its rows
// as its backlog. SQLITE_OK, or the error that stopped it.
int addPairIndex(sqlite3* db) {
    int code = execute(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
    code = execute(db, EARLIER_PAIRS);
    if (code == SQLITE_OK) code = execute(db, PAIRS);
    if (code == SQLITE_OK) code = execute(db, "COMMIT");
    if (code != SQLITE_OK) execute(db, "ROLLBACK");
    return code;
}

// Takes every right of group and others off a file of ours (a database its owner made
// read-only never comes here: it is only read).
void makePrivate(const QByteArray& path, mode_t mode) {
    struct stat info {};
    if (stat(path.constData(), &info) != 0 || info.st_uid != geteuid()) return;
    if ((info.st_mode & 07777) != mode) chmod(path.constData(), mode);
}

// Whether the database at `path` may only be read: its owner took the right to write from
// it or from its folder (which holds for root too), or its disk is mounted read-only.
bool isReadOnlyPlace(const QByteArray& path) {
    struct stat info {};
    if (stat(path.constData(), &info) == 0 && !(info.st_mode & S_IWUSR)) return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    struct statvfs disk {};
    if (statvfs(folder.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY)) return true;
    return stat(folder.constData(), &info) == 0 && !(info.st_mode & S_IWUSR);
}

// Brings a database opened for writing to the current layout: SQLITE_OK, or the error
// that stopped it.
int prepareSchemaCode(sqlite3* db) {
    int code = execute(db, SCHEMA);
    if (code == SQLITE_OK) code = execute(db, PATH_ORDER);
    if (code == SQLITE_OK && !hasLetterIndex(db)) code = addPairIndex(db);
    return code;
}

bool prepareSchema(sqlite3* db) {
    return prepareSchemaCode(db) == SQLITE_OK;
}

bool passesQuickCheck(sqlite3* db) {
    Statement quickCheck(db, "PRAGMA quick_check(1)");
    return quickCheck.ok() && quickCheck.step() == SQLITE_ROW && quickCheck.text(0) == QLatin1String("ok");
}

// Rows copied from a damaged database at a time: short enough that reads and writes wait
// little for the store's lock.
constexpr int SALVAGE_BATCH = 500;
// Where a copy got to, kept as the next row id to read; an earlier version could store a
// negative one once it had gone past the last id: that copy is done.

const char* const SALVAGE_TABLE =
    "CREATE TABLE IF NOT EXISTS salvage(file TEXT NOT NULL, next INTEGER NOT NULL)";

bool isRegularOrAbsent(const QByteArray& path) {
    struct stat info {};
    if (stat(path.constData(), &info) != 0) return true;
    return S_ISREG(info.st_mode);
}

const char* const JOURNAL_SUFFIXES[] = {"-wal", "-shm"};

// Whether anything is at `path` or at its journal files' names.
bool isTaken(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) == 0) return true;
    for (const char* suffix : JOURNAL_SUFFIXES)
        if (lstat((path + suffix).constData(), &info) == 0) return true;
    return false;
}

} // namespace

// The rows still to copy from a database set aside as damaged.
struct SqliteTextIndex::Salvage {
    Salvage(SqliteTextIndex& store, QString from)
        : store(store)
        , from(std::move(from)) {}
    Salvage(const Salvage&) = delete;
    Salvage& operator=(const Salvage&) = delete;

    SqliteTextIndex& store;
    QString from;
    sqlite3* source = nullptr;
    std::unique_ptr<SqliteSalvageSource> rows;
    SalvagePlace place;
    ~Salvage() {
        rows.reset();
        store.closeReader(source);
    }
};

// The store's lock. What the callers are to hear of while it was held is told once it
// is released.
class SqliteTextIndex::Hold {
  public:
    explicit Hold(SqliteTextIndex& store)
        : store_(store)
        , lock_(store.databaseMutex_) {}
    ~Hold() {
        lock_.unlock();
        store_.callOut();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

  private:
    SqliteTextIndex& store_;
    std::unique_lock<std::mutex> lock_;
};

QString SqliteTextIndex::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Caselume/TextIndex.sqlite");
}

SqliteTextIndex::SqliteTextIndex(const QString& file, Folding fold, ConnectionSetUp setUp)
    : file_(QFileInfo(file).absoluteFilePath())
    , fold_(std::move(fold))
    , setUp_(std::move(setUp)) {
    writer_.setMaxThreadCount(1);
    // Checking a large database reads all of it: never on the caller's thread.
    writer_.start([this] {
        Hold hold(*this);
        ensureOpen();
    });
    writer_.start([this] { fillBacklogs(); });
}

SqliteTextIndex::~SqliteTextIndex() {
    prepareToClose();
    writer_.waitForDone();
    Hold hold(*this);
    applyQueued();
    close();
}

void SqliteTextIndex::prepareToClose() {
    // A check still reading a large database, and a batch read from a damaged one, are
    // cut short: quitting waits for neither.
    std::lock_guard lock(checkMutex_);
    closing_ = true;
    if (checking_) sqlite3_interrupt(checking_);
    for (sqlite3* db : reading_)
        sqlite3_interrupt(db);
}

bool SqliteTextIndex::waitForBackgroundWork(int msecs) {
    return writer_.waitForDone(msecs);
}

bool SqliteTextIndex::isUnusable(int code) {
    // A file that cannot be opened for a while (no descriptor left, a lock) or that
    // refuses a write is no damage: setting it aside would lose nothing less than it.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

SqliteTextIndex::Opening SqliteTextIndex::tryOpen(const QString& path, QString* refused) {
    const bool memory = path == QLatin1String(":memory:");
    if (!memory) {
        const QByteArray name = QFile::encodeName(path);
        for (const QByteArray& each : {name, name + JOURNAL_SUFFIXES[0], name + JOURNAL_SUFFIXES[1]}) {
            if (ownershipOf(each) != Ownership::notOwn) continue;
            if (refused) *refused = QFile::decodeName(each);
            return Opening::notOurs;
        }
        if (!isRegularOrAbsent(name)) return Opening::unusable;
        for (const char* suffix : JOURNAL_SUFFIXES)
            if (!isRegularOrAbsent(name + suffix)) return Opening::unusable;
        if (isReadOnlyPlace(name)) return Opening::readOnly;
        // Made 0600 before SQLite opens it: its journal files take the database's mode.
        // Non-blocking, in case something replaces the file meanwhile with a FIFO; never
        // through a link, and checked again once open, in case one was swapped in.
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, PRIVATE_FILE);
        struct stat info {};
        const bool own = fd >= 0 && fstat(fd, &info) == 0 && isOwnUser(info.st_uid);
        if (fd >= 0) ::close(fd);
        if (!own && (fd >= 0 || errno == ELOOP)) {
            if (refused) *refused = path;
            return Opening::notOurs;
        }
        if (fd < 0) return errno == EROFS || errno == EACCES ? Opening::readOnly : Opening::unusable;
        makePrivate(name, PRIVATE_FILE);
        for (const char* suffix : JOURNAL_SUFFIXES)
            makePrivate(name + suffix, PRIVATE_FILE);
    }
    const QByteArray name = memory ? QByteArray(":memory:") : QFile::encodeName(path);
    if (const int code =
            sqlite3_open_v2(name.constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        code != SQLITE_OK) {
        close();
        return isUnusable(code) ? Opening::unusable : Opening::cannotOpen;
    }
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    if (setUp_) setUp_(db_);
    // A file we may only read is read another way.
    if (sqlite3_db_readonly(db_, "main") != 0) {
        close();
        return Opening::readOnly;
    }
    // The error that made it unusable; only damage has it set aside.
    int failure = SQLITE_OK;
    const auto passes = [&](int code) {
        failure = code;
        return code == SQLITE_OK;
    };
    bool usable = true;
    if (usable && !memory) {
        // Reading the journal mode reads the header: a file that is no database fails here.
        {
            Statement wal(db_, "PRAGMA journal_mode = WAL");
            const int step = wal.ok() ? wal.step() : wal.code();
            usable = passes(step == SQLITE_ROW ? SQLITE_OK : step);
            // Another mode kept: the disk cannot hold the journal's shared index.
            usable = usable && passes(wal.text(0) == QLatin1String("wal") ? SQLITE_OK : SQLITE_CANTOPEN);
        }
        usable = usable && passes(execute(db_, JOURNAL_SIZE_LIMIT));
        // A damaged page is found now, not by a search later: the damaged database is set
        // aside while nothing of it has been shown.
        // The check is skipped, or cut short, when the store closes first: the database
        // is then neither checked nor taken for damaged.
        bool check = false;
        {
            std::lock_guard lock(checkMutex_);
            check = usable && !closing_;
            if (check) checking_ = db_;
        }
        if (check) {
            Statement quickCheck(db_, "PRAGMA quick_check(1)");
            const int step = quickCheck.ok() ? quickCheck.step() : quickCheck.code();
            const bool interrupted = (step & 0xff) == SQLITE_INTERRUPT;
            if (!interrupted && step == SQLITE_ROW)
                usable = passes(quickCheck.text(0) == QLatin1String("ok") ? SQLITE_OK : SQLITE_CORRUPT);
            else if (!interrupted)
                usable = passes(step);
        }
        std::lock_guard lock(checkMutex_);
        checking_ = nullptr;
    }
    // NORMAL in WAL mode: a commit survives the process being killed; only the last
    // commits before a power cut can be lost.
    usable = usable && passes(execute(db_, "PRAGMA synchronous = NORMAL")) &&
             passes(registerPairTokenizer(db_) ? SQLITE_OK : SQLITE_ERROR) && passes(prepareSchemaCode(db_));
    if (usable) {
        noteFolding();
        return Opening::opened;
    }
    close();
    if (isUnusable(failure)) return Opening::unusable;
    return (failure & 0xff) == SQLITE_READONLY ? Opening::readOnly : Opening::cannotOpen;
}

void SqliteTextIndex::ensureOpen() {
    if (opened_) return;
    opened_ = true;
    open();
}

bool SqliteTextIndex::inMemory() {
    Hold hold(*this);
    ensureOpen();
    return inMemory_;
}

void SqliteTextIndex::open() {
    const QString folder = QFileInfo(file_).absolutePath();
    const OwnFolder made = openOwnFolderPath(QFile::encodeName(folder), true);
    if (made.fd >= 0) ::close(made.fd);
    const QString where = QFile::decodeName(made.where);
    switch (made.result) {
    case OwnFolder::own:
        break;
    case OwnFolder::notOwn:
        return keepInMemory({TextIndexTrouble::notOurs, where});
    case OwnFolder::readOnly:
        return keepInMemory({TextIndexTrouble::readOnly, where});
    case OwnFolder::cannotOpen:
        return keepInMemory({TextIndexTrouble::cannotOpen, where});
    }
    QString refused;
    switch (tryOpen(file_, &refused)) {
    case Opening::opened:
        return resumeSalvage();
    case Opening::notOurs:
        return keepInMemory({TextIndexTrouble::notOurs, refused});
    case Opening::readOnly:
        return openReadOnly({TextIndexTrouble::readOnly, QFileInfo::exists(file_) ? file_ : folder});
    case Opening::unusable:
        return startAfresh();
    case Opening::cannotOpen:
        return keepInMemory({TextIndexTrouble::cannotOpen, file_});
    }
}

void SqliteTextIndex::keepInMemory(const TextIndexTrouble& trouble) {
    close();
    inMemory_ = true;
    tryOpen(QStringLiteral(":memory:"));
    report(trouble);
}

void SqliteTextIndex::openReadOnly(const TextIndexTrouble& trouble) {
    keepInMemory(trouble);
    if (!db_) return;
    sqlite3* source = openToRead(file_);
    if (!source) return;
    // A page-by-page copy: nothing of the file is folded or parsed again.
    bool copied = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source, "main")) {
        int step = SQLITE_OK;
        while (step == SQLITE_OK && !closing_)
            step = sqlite3_backup_step(backup, 1024);
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
    }
    closeReader(source);
    if (copied && passesQuickCheck(db_) && prepareSchema(db_)) {
        noteFolding();
        return;
    }
    // Damaged as well: what still reads is brought back into an empty index.
    close();
    tryOpen(QStringLiteral(":memory:"));
    if (db_) startSalvage(file_);
}

sqlite3* SqliteTextIndex::openToRead(const QString& path) {
    struct stat info {};
    // Never a FIFO or device, which could keep the open waiting.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/");
    // Without a journal the file is read as it stands, and nothing is made beside it (a
    // read-only folder is left as it is, for root as well). With one, the journal is read
    // too; where its shared index can be neither found nor made, the file alone.
    const bool journal = QFileInfo(path + QLatin1String(JOURNAL_SUFFIXES[0])).size() > 0;
    std::vector<const char*> modes = {"?immutable=1"};
    if (journal) modes.insert(modes.begin(), "?mode=ro");
    for (const char* mode : modes) {
        sqlite3* db = nullptr;
        const int opened =
            sqlite3_open_v2((uri + mode).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        {
            std::lock_guard lock(checkMutex_);
            if (closing_) {
                sqlite3_close_v2(db);
                return nullptr;
            }
            if (db) reading_.insert(db);
        }
        if (opened == SQLITE_OK) {
            sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
            // A file cut short is otherwise refused whole; this connection writes nothing.
            execute(db, "PRAGMA writable_schema = ON");
            if (setUp_) setUp_(db);
            registerPairTokenizer(db);
            bool readable = false;
            {
                Statement schema(db, "SELECT 1 FROM sqlite_master LIMIT 1");
                readable = schema.ok() && schema.step() != SQLITE_NOTADB && schema.failure() == SQLITE_OK;
            }
            if (readable) return db;
        }
        closeReader(db);
    }
    return nullptr;
}

void SqliteTextIndex::closeReader(sqlite3* db) {
    if (!db) return;
    {
        std::lock_guard lock(checkMutex_);
        reading_.erase(db);
    }
    sqlite3_close_v2(db);
}

void SqliteTextIndex::startSalvage(const QString& from) {
    struct stat info {};
    if (!db_ || lstat(QFile::encodeName(from).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    // Kept by name: the folder may move with the database in it.
    const QString name = QFileInfo(from).fileName();
    if (execute(db_, SALVAGE_TABLE) != SQLITE_OK) return;
    Statement note(db_, "INSERT INTO salvage(file, next) VALUES (?1, 0)");
    note.bind(1, name);
    if (note.step() != SQLITE_DONE) return;
    auto salvage = std::make_shared<Salvage>(*this, from);
    writer_.start([this, salvage] { this->salvage(salvage); });
}

void SqliteTextIndex::resumeSalvage() {
    if (!db_ || !hasTable(db_, "salvage")) return;
    const QString folder = QFileInfo(file_).absolutePath();
    Statement left(db_, "SELECT file, next FROM salvage");
    while (left.ok() && left.step() == SQLITE_ROW) {
        auto salvage = std::make_shared<Salvage>(*this, folder + QLatin1Char('/') + left.text(0));
        salvage->place.next = left.integer(1);
        // Below 0 only where an earlier version went past the last row id: done.
        salvage->place.finished = salvage->place.next < 0;
        writer_.start([this, salvage] { this->salvage(salvage); });
    }
}

void SqliteTextIndex::salvage(const std::shared_ptr<Salvage>& salvage) {
    if (closing_) return;
    if (!salvage->source && !salvage->place.finished) {
        salvage->source = openToRead(salvage->from);
        if (!salvage->source) {
            salvage->place.finished = true;
        } else {
            salvage->rows = std::make_unique<SqliteSalvageSource>(salvage->source);
            const qint64 next = salvage->place.next;
            salvage->place = salvageBudget(QFileInfo(salvage->from).size());
            salvage->place.next = std::max<qint64>(0, next);
        }
    }
    QMap<QString, QString> rows;
    // Read without the store's lock: the set-aside file is this copy's alone. Interrupted
    // by the store closing, the batch is read again at the next start.
    if (!salvage->place.finished &&
        (!readSalvageBatch(*salvage->rows, salvage->place, SALVAGE_BATCH, rows) || closing_))
        return;
    const bool more = !salvage->place.finished;
    Hold hold(*this);
    if (!db_) return;
    const QString name = QFileInfo(salvage->from).fileName();
    // Indexing a batch takes a while: the store closing cuts it short, to be done again
    // at the next start.
    ProgressHandler closing(
        db_, STEPS_BETWEEN_ASKS,
        [](void* closing) { return static_cast<std::atomic<bool>*>(closing)->load() ? 1 : 0; }, &closing_);
    if (execute(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return;
    // Entries written since the database was set aside are newer: they stay.
    Statement add(db_, ADD_MISSING);
    // Where it got to never goes back, whatever is asked.
    Statement note(db_, more ? "UPDATE salvage SET next = max(next, ?2) WHERE file = ?1"
                             : "DELETE FROM salvage WHERE file = ?1");
    bool stored = add.ok() && note.ok();
    for (auto row = rows.cbegin(); stored && row != rows.cend(); ++row) {
        add.bind(1, row.key());
        add.bind(2, fold_(fileName(row.key())));
        add.bind(3, row.value());
        add.bind(4, fold_(row.value()));
        stored = add.step() == SQLITE_DONE;
        add.reset();
    }
    if (stored) {
        note.bind(1, name);
        if (more) note.bind(2, salvage->place.next);
        stored = note.step() == SQLITE_DONE;
    }
    if (!stored || execute(db_, "COMMIT") != SQLITE_OK) {
        // Left for the next start, from where the last batch ended.
        execute(db_, "ROLLBACK");
        return;
    }
    writtenSinceCheckpoint_ += rows.size();
    checkpointAfterLargeWrites();
    if (more) writer_.start([this, salvage] { this->salvage(salvage); });
}

void SqliteTextIndex::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteTextIndex::startAfresh() {
    close();
    const QString stamp =
        file_ + QLatin1String(SET_ASIDE_SUFFIX) +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    // Never onto an earlier one: renaming over it would delete it.
    QString aside = stamp;
    for (int n = 2; isTaken(QFile::encodeName(aside)); ++n)
        aside = stamp + QLatin1Char('-') + QString::number(n);
    const QByteArray from = QFile::encodeName(file_);
    const QByteArray to = QFile::encodeName(aside);
    bool renamed = std::rename(from.constData(), to.constData()) == 0;
    bool setAside = renamed || errno == ENOENT;
    for (const char* suffix : JOURNAL_SUFFIXES) {
        // The journal belongs to the database it was written for.
        if (std::rename((from + suffix).constData(), (to + suffix).constData()) == 0)
            renamed = true;
        else if (errno != ENOENT)
            setAside = false;
    }
    if (renamed) report({TextIndexTrouble::setAside, aside});
    QString refused;
    const Opening fresh = setAside ? tryOpen(file_, &refused) : Opening::unusable;
    if (fresh == Opening::opened) {
        if (renamed) startSalvage(aside);
        return;
    }
    if (fresh == Opening::notOurs) return keepInMemory({TextIndexTrouble::notOurs, refused});
    keepInMemory({TextIndexTrouble::cannotOpen, file_});
}

void SqliteTextIndex::setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) {
    std::vector<TextIndexTrouble> untold;
    {
        std::lock_guard lock(troubleMutex_);
        troubleHandler_ = handler;
        untold.swap(untold_);
    }
    if (handler)
        for (const TextIndexTrouble& trouble : untold)
            handler(trouble);
}

void SqliteTextIndex::report(const TextIndexTrouble& trouble) {
    std::function<void(const TextIndexTrouble&)> handler;
    {
        std::lock_guard lock(troubleMutex_);
        if (!told_.insert(trouble.kind).second) return;
        if (!troubleHandler_) {
            untold_.push_back(trouble);
            return;
        }
        handler = troubleHandler_;
    }
    std::lock_guard lock(outboxMutex_);
    outbox_.push_back([handler, trouble] { handler(trouble); });
}

void SqliteTextIndex::callOut() {
    for (;;) {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(outboxMutex_);
            if (outbox_.empty()) return;
            calls.swap(outbox_);
        }
        for (const std::function<void()>& call : calls)
            call();
    }
}

void SqliteTextIndex::reportWriteFailure(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        report({TextIndexTrouble::diskFull, file_});
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        report({TextIndexTrouble::cannotWrite, file_});
        break;
    default:
        break;
    }
}

void SqliteTextIndex::enqueue(Write write) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(write));
    }
    writer_.start([this] {
        Hold hold(*this);
        applyQueued();
        checkpointAfterLargeWrites();
    });
}

void SqliteTextIndex::setText(const QString& path, const QString& text) {
    enqueue({{{path, text}}, Write::replaceOne, {}});
}

void SqliteTextIndex::addTexts(const QMap<QString, QString>& texts) {
    enqueue({texts, Write::addOrReplace, {}});
}

void SqliteTextIndex::addMissingTexts(const QMap<QString, QString>& texts,
                                      std::function<void(bool stored)> done) {
    enqueue({texts, Write::addMissing, std::move(done)});
}

bool SqliteTextIndex::addTextsNow(const QMap<QString, QString>& texts) {
    Hold hold(*this);
    applyQueued();
    return apply({texts, Write::addOrReplace, {}});
}

void SqliteTextIndex::applyQueued() {
    ensureOpen();
    for (;;) {
        Write write;
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.empty()) return;
            write = std::move(queue_.front());
            queue_.pop_front();
        }
        const bool stored = apply(write);
        if (stored) writtenSinceCheckpoint_ += write.texts.size();
        if (write.done) {
            std::lock_guard lock(outboxMutex_);
            outbox_.push_back([done = std::move(write.done), stored] { done(stored); });
        }
    }
}

void SqliteTextIndex::checkpointAfterLargeWrites() {
    if (writtenSinceCheckpoint_ < CHECKPOINT_AFTER_ENTRIES || !db_ || inMemory_) return;
    {
        std::lock_guard lock(queueMutex_);
        if (!queue_.empty()) return;
    }
    writtenSinceCheckpoint_ = 0;
    execute(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
}

bool SqliteTextIndex::apply(const Write& write) {
    int failure = SQLITE_OK;
    if (applyOnce(write, failure)) return true;
    if (isUnusable(failure) && !inMemory_) {
        // The database broke under us: the write goes to a fresh one.
        startAfresh();
        if (applyOnce(write, failure)) return true;
    }
    reportWriteFailure(failure);
    // A write that ran out of room leaves its pages in the journal: a disk already full
    // would keep them for as long as the store is open.
    if (db_ && !inMemory_) execute(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
    return false;
}

bool SqliteTextIndex::applyOnce(const Write& write, int& failure) {
    if (!db_) return false;
    failure = execute(db_, "BEGIN IMMEDIATE");
    if (failure != SQLITE_OK) return false;
    Statement upsert(db_, write.kind == Write::addMissing ? ADD_MISSING : UPSERT);
    Statement remove(db_, REMOVE);
    failure = !upsert.ok() ? upsert.code() : remove.ok() ? SQLITE_OK : remove.code();
    for (auto entry = write.texts.begin(); failure == SQLITE_OK && entry != write.texts.end(); ++entry) {
        if (entry.value().isEmpty()) {
            if (write.kind != Write::replaceOne) continue;
            remove.bind(1, entry.key());
            if (remove.step() != SQLITE_DONE) failure = remove.code();
            remove.reset();
            continue;
        }
        upsert.bind(1, entry.key());
        upsert.bind(2, fold_(fileName(entry.key())));
        upsert.bind(3, entry.value());
        upsert.bind(4, fold_(entry.value()));
        if (upsert.step() != SQLITE_DONE) failure = upsert.code();
        upsert.reset();
    }
    if (failure == SQLITE_OK) failure = execute(db_, "COMMIT");
    if (failure == SQLITE_OK) return true;
    execute(db_, "ROLLBACK");
    return false;
}

template <class Read> auto SqliteTextIndex::read(Read read) {
    ++readersWaiting_;
    Hold hold(*this);
    --readersWaiting_;
    applyQueued();
    int failure = SQLITE_OK;
    auto result = read(failure);
    if (isUnusable(failure) && !inMemory_) {
        // What could be read of a broken database is not shown: it starts afresh, empty.
        startAfresh();
        failure = SQLITE_OK;
        result = read(failure);
    }
    return result;
}

bool SqliteTextIndex::isEmpty() {
    return read([this](int& failure) {
        if (!db_) return true;
        Statement any(db_, "SELECT 1 FROM entries LIMIT 1");
        const bool found = any.ok() && any.step() == SQLITE_ROW;
        failure = any.failure();
        return !found;
    });
}

QMap<QString, QString> SqliteTextIndex::texts() {
    return read([this](int& failure) {
        QMap<QString, QString> texts;
        if (!db_) return texts;
        Statement all(db_, "SELECT path, text FROM entries");
        while (all.ok() && all.step() == SQLITE_ROW)
            texts.insert(all.text(0), all.text(1));
        failure = all.failure();
        if (failure != SQLITE_OK) texts.clear();
        return texts;
    });
}

void SqliteTextIndex::pathsContaining(const QString& foldedQuery,
                                      const std::function<bool(const QStringList& paths)>& chunk) {
    // Newest first, straight from the row ids' order: no sort, and the first rows are
    // handed on before the last are found. The rows are read a stretch at a time under
    // the lock, each chunk handed on without it; the next stretch starts below the last
    // row read. A scan of every row reads each row's id whether it matches or not, so
    // that it can stop, and go on, between any two rows.
    const qsizetype length = foldedQuery.toUcs4().size();
    const bool trigrams = length >= TRIGRAM;
    std::optional<bool> pairs;
    QString bound = foldedQuery;
    if (trigrams || length <= PAIR) {
        bound.replace(QLatin1Char('"'), QLatin1String("\"\""));
        bound = QLatin1Char('"') + bound + QLatin1Char('"');
    }
    // Background batches keep off the connection until the read is done.
    ++readersWaiting_;
    struct Done {
        std::atomic<int>& readers;
        ~Done() { --readers; }
    } done{readersWaiting_};
    qint64 below = std::numeric_limits<qint64>::max(); // the highest row id still to read
    qsizetype chunkSize = FIRST_CHUNK;
    for (;;) {
        QStringList paths;
        bool finished = false;
        {
            Hold hold(*this);
            applyQueued();
            if (!db_) return;
            if (!pairs) pairs = length <= PAIR && length > 0 && !hasPairBacklog();
            const char* sql = "SELECT id, path, 1 FROM entries WHERE id <= ?2 ORDER BY id DESC";
            if (trigrams)
                sql = "SELECT e.id, e.path, 1 FROM search JOIN entries e INDEXED BY entries_in_order "
                      "ON e.id = search.rowid WHERE search MATCH ?1 AND search.rowid <= ?2 "
                      "ORDER BY search.rowid DESC";
            else if (*pairs)
                sql = "SELECT e.id, e.path, 1 FROM pairs JOIN entries e INDEXED BY entries_in_order "
                      "ON e.id = pairs.rowid WHERE pairs MATCH ?1 AND pairs.rowid <= ?2 "
                      "ORDER BY pairs.rowid DESC";
            else if (!foldedQuery.isEmpty())
                sql = "SELECT id, path, instr(folded, ?1) > 0 OR instr(name, ?1) > 0 FROM entries "
                      "WHERE id <= ?2 ORDER BY id DESC";
            Statement query(db_, sql);
            if (trigrams || *pairs)
                query.bind(1, bound);
            else if (!foldedQuery.isEmpty())
                query.bind(1, foldedQuery);
            query.bind(2, below);
            // The read gives way to the store closing.
            ProgressHandler closing(
                db_, STEPS_BETWEEN_ASKS,
                [](void* closing) { return static_cast<std::atomic<bool>*>(closing)->load() ? 1 : 0; },
                &closing_);
            // A scan hands its chunk, found or not, every few hundred rows; where each row
            // read is a path found, the chunk is full first.
            const bool scan = !trigrams && !*pairs && !foldedQuery.isEmpty();
            const int stretch = scan ? ROWS_BETWEEN_ASKS : int(chunkSize);
            for (int read = 0; paths.size() < chunkSize && read < stretch; ++read) {
                if (!query.ok() || query.step() != SQLITE_ROW) {
                    finished = true;
                    break;
                }
                const qint64 id = query.integer(0);
                if (id == std::numeric_limits<qint64>::min()) finished = true;
                below = id - (finished ? 0 : 1);
                if (query.integer(2) != 0) paths << query.text(1);
                if (finished) break;
            }
            const int failure = query.ok() ? query.failure() : query.code();
            if (isUnusable(failure) && !inMemory_) {
                // What could be read of a broken database is not shown: it starts afresh,
                // empty.
                startAfresh();
                return;
            }
        }
        if (paths.size() >= chunkSize) chunkSize = CHUNK;
        if (finished) {
            if (!paths.isEmpty()) chunk(paths);
            return;
        }
        if (!chunk(paths)) return;
    }
}

QHash<QString, QString> SqliteTextIndex::textsOf(const QStringList& paths) {
    return read([&](int& failure) {
        QHash<QString, QString> texts;
        if (!db_) return texts;
        Statement query(db_, "SELECT text FROM entries WHERE path = ?1");
        for (const QString& path : paths) {
            if (!query.ok()) break;
            query.bind(1, path);
            if (query.step() == SQLITE_ROW) texts.insert(path, query.text(0));
            failure = query.failure();
            query.reset();
            if (failure != SQLITE_OK) return QHash<QString, QString>();
        }
        return texts;
    });
}

bool SqliteTextIndex::hasPairBacklog() {
    Statement any(db_, "SELECT 1 FROM pairs_backlog LIMIT 1");
    return any.ok() && any.step() == SQLITE_ROW;
}

void SqliteTextIndex::noteFolding() {
    if (sqlite3_db_readonly(db_, "main") != 0 || execute(db_, FOLDING) != SQLITE_OK) return;
    const QString sample = fold_(foldingSample());
    {
        Statement stored(db_, "SELECT sample FROM folding");
        if (!stored.ok()) return;
        const int step = stored.step();
        if (step == SQLITE_ROW && stored.text(0) == sample) return;
        if (step != SQLITE_ROW && step != SQLITE_DONE) return;
    }
    // Folded by other rules, or by rules unknown (a database made before they were
    // noted): every row is folded again, in the background.
    if (execute(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return;
    Statement note(db_, "INSERT INTO folding SELECT ?1, min(id), max(id) FROM entries");
    note.bind(1, sample);
    if (execute(db_, "DELETE FROM folding") == SQLITE_OK && note.ok() && note.step() == SQLITE_DONE &&
        execute(db_, "COMMIT") == SQLITE_OK)
        return;
    execute(db_, "ROLLBACK");
}

bool SqliteTextIndex::hasRefoldBacklog() {
    Statement any(db_, "SELECT 1 FROM folding WHERE first IS NOT NULL");
    return any.ok() && any.step() == SQLITE_ROW;
}

bool SqliteTextIndex::refold() {
    if (execute(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
    struct Row {
        qint64 id;
        QString folded, name;
    };
    std::vector<Row> changed;
    Statement rows(db_, "SELECT id, path, text, folded, name FROM entries, folding "
                        "WHERE id BETWEEN first AND min(last, first + ?1 - 1)");
    rows.bind(1, qint64(REFOLD_BATCH));
    while (rows.ok() && rows.step() == SQLITE_ROW) {
        Row row{rows.integer(0), fold_(rows.text(2)), fold_(fileName(rows.text(1)))};
        // Only rows the rules fold otherwise are written, and indexed again.
        if (row.folded != rows.text(3) || row.name != rows.text(4)) changed.push_back(std::move(row));
    }
    int failure = rows.failure();
    Statement update(db_, "UPDATE entries SET folded = ?2, name = ?3 WHERE id = ?1");
    for (const Row& row : changed) {
        if (failure != SQLITE_OK || !update.ok()) break;
        update.bind(1, row.id);
        update.bind(2, row.folded);
        update.bind(3, row.name);
        if (update.step() != SQLITE_DONE) failure = update.code();
        update.reset();
    }
    Statement advance(db_, "UPDATE folding SET first = first + ?1");
    advance.bind(1, qint64(REFOLD_BATCH));
    if (failure == SQLITE_OK && (!update.ok() || !advance.ok())) failure = SQLITE_ERROR;
    if (failure == SQLITE_OK && advance.step() != SQLITE_DONE) failure = advance.code();
    if (failure == SQLITE_OK)
        failure = execute(db_, "UPDATE folding SET first = NULL, last = NULL WHERE first > last");
    if (failure == SQLITE_OK) failure = execute(db_, "COMMIT");
    if (failure == SQLITE_OK) return true;
    // Left for the next start; rows not yet folded again answer by their earlier folding.
    execute(db_, "ROLLBACK");
    return false;
}

void SqliteTextIndex::fillBacklogs() {
    // A read waiting goes first: the mutex, released between two batches, would otherwise
    // most often go straight back to the next batch, and a search wait for the last one.
    while (readersWaiting_ > 0 && !closing_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Hold hold(*this);
    if (closing_ || !db_) return;
    const bool refolding = hasRefoldBacklog();
    // Nothing left: short queries are answered from the letter index from now on.
    if (!refolding && !hasPairBacklog()) return;
    // A batch takes tens of milliseconds; a read that comes meanwhile (a newer query the
    // moment an older one gave the connection back) interrupts it, and it is done again
    // after the read.
    // The store closing cuts it short too, to be done at the next start.
    bool yielded = false;
    struct Yielding {
        std::atomic<int>& readersWaiting;
        std::atomic<bool>& closing;
        bool& yielded;
    } yielding{readersWaiting_, closing_, yielded};
    bool done = false;
    {
        ProgressHandler givingWay(
            db_, STEPS_BETWEEN_ASKS,
            [](void* context) {
                auto& yielding = *static_cast<Yielding*>(context);
                if (yielding.closing) return 1;
                if (yielding.readersWaiting == 0) return 0;
                yielding.yielded = true;
                return 1;
            },
            &yielding);
        if (refolding) {
            done = refold();
        } else if (execute(db_, "BEGIN IMMEDIATE") == SQLITE_OK) {
            done = execute(db_, PAIRS_BATCH) == SQLITE_OK && execute(db_, "COMMIT") == SQLITE_OK;
        }
    }
    if (!refolding && !done) execute(db_, "ROLLBACK");
    // Failed otherwise (no room to write), the batch is left for the next start; short
    // queries scan meanwhile.
    if (!done && !yielded) return;
    // One batch at a time: writes and reads come in between.
    writer_.start([this] { fillBacklogs(); });
}
