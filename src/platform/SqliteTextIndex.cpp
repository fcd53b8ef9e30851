#include "platform/SqliteTextIndex.h"

#include "platform/OwnFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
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
// Between two of them, a read that finds few paths asks whether it is still wanted every
// this many virtual machine steps: a few hundred rows scanned, about a millisecond.
constexpr int STEPS_BETWEEN_ASKS = 2000;

QString fileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A prepared statement, finalised when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        prepared_ = code_ == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return prepared_; }
    // The last step's result, or the preparation's error.
    int code() const { return code_; }
    // The error that stopped a run of steps, SQLITE_OK when it ran to its end.
    int failure() const { return code_ == SQLITE_DONE || code_ == SQLITE_ROW ? SQLITE_OK : code_; }
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(statement_, index, value); }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() {
        code_ = sqlite3_step(statement_);
        return code_;
    }
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                                 sqlite3_column_bytes(statement_, column));
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
    bool prepared_ = false;
};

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
// as its backlog.
bool addPairIndex(sqlite3* db) {
    if (execute(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
    if (execute(db, EARLIER_PAIRS) == SQLITE_OK && execute(db, PAIRS) == SQLITE_OK &&
        execute(db, "COMMIT") == SQLITE_OK)
        return true;
    execute(db, "ROLLBACK");
    return false;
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

// Brings a database opened for writing to the current layout.
bool prepareSchema(sqlite3* db) {
    return execute(db, SCHEMA) == SQLITE_OK && execute(db, PATH_ORDER) == SQLITE_OK &&
           (hasLetterIndex(db) || addPairIndex(db));
}

bool passesQuickCheck(sqlite3* db) {
    Statement quickCheck(db, "PRAGMA quick_check(1)");
    return quickCheck.ok() && quickCheck.step() == SQLITE_ROW && quickCheck.text(0) == QLatin1String("ok");
}

// Rows copied from a damaged database at a time: short enough that reads and writes wait
// little for the store's lock.
constexpr int SALVAGE_BATCH = 500;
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
        std::lock_guard lock(databaseMutex_);
        ensureOpen();
    });
    writer_.start([this] { fillBacklogs(); });
}

SqliteTextIndex::~SqliteTextIndex() {
    {
        // A check still reading a large database is cut short: quitting does not wait
        // for it.
        std::lock_guard lock(checkMutex_);
        closing_ = true;
        if (checking_) sqlite3_interrupt(checking_);
    }
    writer_.waitForDone();
    std::lock_guard lock(databaseMutex_);
    applyQueued();
    close();
}

bool SqliteTextIndex::isUnusable(int code) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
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
    if (sqlite3_open_v2(name.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        close();
        return Opening::unusable;
    }
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    if (setUp_) setUp_(db_);
    // A file we may only read is read another way.
    if (sqlite3_db_readonly(db_, "main") != 0) {
        close();
        return Opening::readOnly;
    }
    bool usable = true;
    if (usable && !memory) {
        // Reading the journal mode reads the header: a file that is no database fails here.
        Statement wal(db_, "PRAGMA journal_mode = WAL");
        usable = wal.ok() && wal.step() == SQLITE_ROW && wal.text(0) == QLatin1String("wal");
        usable = usable && execute(db_, JOURNAL_SIZE_LIMIT) == SQLITE_OK;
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
            usable = interrupted || (step == SQLITE_ROW && quickCheck.text(0) == QLatin1String("ok"));
        }
        std::lock_guard lock(checkMutex_);
        checking_ = nullptr;
    }
    // NORMAL in WAL mode: a commit survives the process being killed; only the last
    // commits before a power cut can be lost.
    usable = usable && execute(db_, "PRAGMA synchronous = NORMAL") == SQLITE_OK &&
             registerPairTokenizer(db_) && prepareSchema(db_);
    if (usable) noteFolding();
    if (!usable) close();
    return usable ? Opening::opened : Opening::unusable;
}

void SqliteTextIndex::ensureOpen() {
    if (opened_) return;
    opened_ = true;
    open();
}

bool SqliteTextIndex::inMemory() {
    std::lock_guard lock(databaseMutex_);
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
    sqlite3_close_v2(source);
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
        if (sqlite3_open_v2((uri + mode).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK) {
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
        sqlite3_close_v2(db);
    }
    return nullptr;
}

SqliteTextIndex::Salvage::~Salvage() {
    if (source) sqlite3_close_v2(source);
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
    auto salvage = std::make_shared<Salvage>();
    salvage->from = from;
    writer_.start([this, salvage] { this->salvage(salvage); });
}

void SqliteTextIndex::resumeSalvage() {
    if (!db_ || !hasTable(db_, "salvage")) return;
    const QString folder = QFileInfo(file_).absolutePath();
    Statement left(db_, "SELECT file, next FROM salvage");
    while (left.ok() && left.step() == SQLITE_ROW) {
        auto salvage = std::make_shared<Salvage>();
        salvage->from = folder + QLatin1Char('/') + left.text(0);
        salvage->next = left.text(1).toLongLong();
        writer_.start([this, salvage] { this->salvage(salvage); });
    }
}

void SqliteTextIndex::salvage(const std::shared_ptr<Salvage>& salvage) {
    if (closing_) return;
    if (!salvage->source) salvage->source = openToRead(salvage->from);
    QMap<QString, QString> rows;
    // Read without the store's lock: the set-aside file is this copy's alone.
    const bool more = salvage->source && readSalvageBatch(*salvage, rows);
    std::lock_guard lock(databaseMutex_);
    if (!db_) return;
    const QString name = QFileInfo(salvage->from).fileName();
    if (execute(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return;
    // Entries written since the database was set aside are newer: they stay.
    Statement add(db_, ADD_MISSING);
    Statement note(db_, more ? "UPDATE salvage SET next = ?2 WHERE file = ?1"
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
        note.bind(2, QString::number(salvage->next));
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

bool SqliteTextIndex::readSalvageBatch(Salvage& salvage, QMap<QString, QString>& rows) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(salvage.source, "SELECT id, path, text FROM entries WHERE id >= ?1 ORDER BY id",
                           -1, &query, nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        return false;
    }
    // The first step from `from`: SQLITE_ROW or SQLITE_DONE when the rows there read.
    const auto seek = [&](qint64 from) {
        sqlite3_reset(query);
        sqlite3_bind_int64(query, 1, from);
        return sqlite3_step(query);
    };
    const auto readable = [](int code) { return code == SQLITE_ROW || code == SQLITE_DONE; };
    bool more = true;
    while (more && rows.size() < SALVAGE_BATCH) {
        int code = seek(salvage.next);
        while (code == SQLITE_ROW) {
            salvage.next = sqlite3_column_int64(query, 0) + 1;
            const auto column = [&](int n) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, n)),
                                         sqlite3_column_bytes(query, n));
            };
            const QString path = column(1);
            const QString text = column(2);
            if (!path.isEmpty() && !text.isEmpty()) rows.insert(path, text);
            if (rows.size() >= SALVAGE_BATCH) break;
            code = sqlite3_step(query);
        }
        if (code == SQLITE_ROW) break;
        if (code == SQLITE_DONE) {
            more = false;
            break;
        }
        // A damaged page (or a row that spills onto one) at salvage.next: jump past it,
        // twice as far each time until a seek reads, then halve back to the first row id
        // from which the rows read again.
        qint64 bad = salvage.next;
        qint64 jump = 1;
        while (jump < (qint64(1) << 62) && !readable(seek(bad + jump))) {
            bad += jump;
            jump *= 2;
        }
        if (jump >= (qint64(1) << 62)) {
            more = false;
            break;
        }
        qint64 good = bad + jump;
        while (good - bad > 1) {
            const qint64 middle = bad + (good - bad) / 2;
            (readable(seek(middle)) ? good : bad) = middle;
        }
        salvage.next = good;
    }
    sqlite3_finalize(query);
    return more;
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
    handler(trouble);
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
        std::lock_guard lock(databaseMutex_);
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
    std::lock_guard lock(databaseMutex_);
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
        if (write.done) write.done(stored);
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
    std::unique_lock lock(databaseMutex_);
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
    read([&](int& failure) {
        if (!db_) return false;
        // Newest first, straight from the row ids' order: no sort, and the first rows are
        // handed on before the last are found.
        const qsizetype length = foldedQuery.toUcs4().size();
        const bool trigrams = length >= TRIGRAM;
        const bool pairs = length <= PAIR && length > 0 && !hasPairBacklog();
        const char* sql = "SELECT path FROM entries ORDER BY id DESC";
        if (trigrams)
            sql =
                "SELECT e.path FROM search JOIN entries e INDEXED BY entries_in_order ON e.id = search.rowid "
                "WHERE search MATCH ?1 ORDER BY search.rowid DESC";
        else if (pairs)
            sql = "SELECT e.path FROM pairs JOIN entries e INDEXED BY entries_in_order ON e.id = pairs.rowid "
                  "WHERE pairs MATCH ?1 ORDER BY pairs.rowid DESC";
        else if (!foldedQuery.isEmpty())
            sql = "SELECT path FROM entries WHERE instr(folded, ?1) > 0 OR instr(name, ?1) > 0 ORDER BY id "
                  "DESC";
        Statement query(db_, sql);
        if (trigrams || pairs) {
            QString phrase = foldedQuery;
            phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
            query.bind(1, QLatin1Char('"') + phrase + QLatin1Char('"'));
        } else if (!foldedQuery.isEmpty()) {
            query.bind(1, foldedQuery);
        }
        // A small first chunk, then larger ones.
        qsizetype chunkSize = FIRST_CHUNK;
        QStringList paths;
        paths.reserve(chunkSize);
        bool wanted = true;
        // A scan of every row finds its next path only seconds later at times: it is asked
        // in between with no paths, and a step it no longer wants is interrupted, so that
        // the connection is free for the read that replaces it.
        struct Asking {
            const std::function<bool(const QStringList&)>& chunk;
            bool& wanted;
        } asking{chunk, wanted};
        sqlite3_progress_handler(
            db_, STEPS_BETWEEN_ASKS,
            [](void* context) {
                auto& asking = *static_cast<Asking*>(context);
                asking.wanted = asking.chunk({});
                return asking.wanted ? 0 : 1;
            },
            &asking);
        while (wanted && query.ok() && query.step() == SQLITE_ROW) {
            paths << query.text(0);
            if (paths.size() < chunkSize) continue;
            wanted = chunk(paths);
            paths.clear();
            chunkSize = CHUNK;
        }
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (wanted && !paths.isEmpty()) chunk(paths);
        failure = wanted ? query.failure() : SQLITE_OK;
        return true;
    });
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
    std::lock_guard lock(databaseMutex_);
    if (closing_ || !db_) return;
    const bool refolding = hasRefoldBacklog();
    // Nothing left: short queries are answered from the letter index from now on.
    if (!refolding && !hasPairBacklog()) return;
    // A batch takes tens of milliseconds; a read that comes meanwhile (a newer query the
    // moment an older one gave the connection back) interrupts it, and it is done again
    // after the read.
    bool yielded = false;
    struct Yielding {
        std::atomic<int>& readersWaiting;
        bool& yielded;
    } yielding{readersWaiting_, yielded};
    sqlite3_progress_handler(
        db_, STEPS_BETWEEN_ASKS,
        [](void* context) {
            auto& yielding = *static_cast<Yielding*>(context);
            if (yielding.readersWaiting == 0) return 0;
            yielding.yielded = true;
            return 1;
        },
        &yielding);
    bool done = false;
    if (refolding) {
        done = refold();
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    } else if (execute(db_, "BEGIN IMMEDIATE") == SQLITE_OK) {
        done = execute(db_, PAIRS_BATCH) == SQLITE_OK && execute(db_, "COMMIT") == SQLITE_OK;
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (!done) execute(db_, "ROLLBACK");
    } else {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    // Failed otherwise (no room to write), the batch is left for the next start; short
    // queries scan meanwhile.
    if (!done && !yielded) return;
    // One batch at a time: writes and reads come in between.
    writer_.start([this] { fillBacklogs(); });
}
