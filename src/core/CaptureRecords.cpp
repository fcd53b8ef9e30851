#include "core/CaptureRecords.h"

#include "platform/MainQueue.h"
#include "platform/OwnFiles.h"
#include "platform/Settings.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <future>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString HISTORY_KEY = QStringLiteral("captureHistory");
const QString INDEX_KEY = QStringLiteral("ocrTextIndex");

// Reads JSON text in place. An index of 100,000 entries is a hundred megabytes of text:
// a document of it, a map of it and their folded copies together would take gigabytes,
// so it is checked whole first and then read entry by entry.
class JsonText {
  public:
    explicit JsonText(const QString& text)
        : at_(text.constData())
        , end_(at_ + text.size()) {}

    // Whether the text is one JSON dictionary, nothing but white space around it.
    bool isDictionary() {
        skipSpace();
        if (!at('{') || !skipValue(0)) return false;
        skipSpace();
        return at_ == end_;
    }

    // Entry by entry, the dictionary's text values; the others are passed over. Only
    // for text isDictionary took. False after the last.
    bool nextText(QString& key, QString& value) {
        for (;;) {
            skipSpace();
            if (at('{') || at(',')) ++at_;
            skipSpace();
            if (at_ == end_ || at('}')) return false;
            key.clear();
            readString(&key);
            skipSpace();
            ++at_; // ':'
            skipSpace();
            if (at('"')) {
                value.clear();
                readString(&value);
                return true;
            }
            skipValue(0);
        }
    }

  private:
    static constexpr int DEEPEST = 1024;

    bool at(char c) const { return at_ != end_ && *at_ == QLatin1Char(c); }
    void skipSpace() {
        while (at(' ') || at('\t') || at('\n') || at('\r'))
            ++at_;
    }
    bool skipWord(QLatin1String word) {
        if (end_ - at_ < word.size() || QStringView(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool skipDigits() {
        const QChar* start = at_;
        while (at_ != end_ && *at_ >= QLatin1Char('0') && *at_ <= QLatin1Char('9'))
            ++at_;
        return at_ != start;
    }
    bool skipNumber() {
        if (at('-')) ++at_;
        if (at('0'))
            ++at_;
        else if (!skipDigits())
            return false;
        if (at('.')) {
            ++at_;
            if (!skipDigits()) return false;
        }
        if (at('e') || at('E')) {
            ++at_;
            if (at('+') || at('-')) ++at_;
            if (!skipDigits()) return false;
        }
        return true;
    }
    static int hexDigit(QChar c) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    }
    // A string at `at_`, decoded into `out` when given. Runs without an escape are
    // copied whole.
    bool readString(QString* out) {
        ++at_; // '"'
        for (;;) {
            const QChar* run = at_;
            while (at_ != end_ && *at_ != QLatin1Char('"') && *at_ != QLatin1Char('\\') &&
                   at_->unicode() >= 0x20)
                ++at_;
            if (out) out->append(run, at_ - run);
            if (at_ == end_ || at_->unicode() < 0x20) return false;
            if (*at_++ == QLatin1Char('"')) return true;
            if (at_ == end_) return false;
            const char escape = at_->toLatin1();
            ++at_;
            QChar decoded;
            switch (escape) {
            case '"':
                decoded = QLatin1Char('"');
                break;
            case '\\':
                decoded = QLatin1Char('\\');
                break;
            case '/':
                decoded = QLatin1Char('/');
                break;
            case 'b':
                decoded = QLatin1Char('\b');
                break;
            case 'f':
                decoded = QLatin1Char('\f');
                break;
            case 'n':
                decoded = QLatin1Char('\n');
                break;
            case 'r':
                decoded = QLatin1Char('\r');
                break;
            case 't':
                decoded = QLatin1Char('\t');
                break;
            case 'u': {
                // A surrogate pair comes as two escapes, each one UTF-16 unit.
                if (end_ - at_ < 4) return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(*at_++);
                    if (digit < 0) return false;
                    unit = unit * 16 + digit;
                }
                decoded = QChar(char16_t(unit));
                break;
            }
            default:
                return false;
            }
            if (out) out->append(decoded);
        }
    }
    bool skipValue(int depth) {
        if (depth > DEEPEST || at_ == end_) return false;
        if (at('"')) return readString(nullptr);
        if (at('t')) return skipWord(QLatin1String("true"));
        if (at('f')) return skipWord(QLatin1String("false"));
        if (at('n')) return skipWord(QLatin1String("null"));
        if (at('[') || at('{')) {
            const bool dictionary = at('{');
            const char close = dictionary ? '}' : ']';
            ++at_;
            skipSpace();
            if (at(close)) {
                ++at_;
                return true;
            }
            for (;;) {
                skipSpace();
                if (dictionary) {
                    if (!at('"') || !readString(nullptr)) return false;
                    skipSpace();
                    if (!at(':')) return false;
                    ++at_;
                    skipSpace();
                }
                if (!skipValue(depth + 1)) return false;
                skipSpace();
                if (at(close)) {
                    ++at_;
                    return true;
                }
                if (!at(',')) return false;
                ++at_;
            }
        }
        return skipNumber();
    }

    const QChar* at_;
    const QChar* end_;
};

// Stores `batch` and waits until it is stored; whether it was.
bool storeBatch(TextIndexStore& index, const QMap<QString, QString>& batch) {
    std::promise<bool> stored;
    index.addMissingTexts(batch, [&stored](bool done) { stored.set_value(done); });
    return stored.get_future().get();
}

// Whether every entry of the old-format index in `json`, a dictionary, is stored; stops
// before a batch once `stopping` is set.
bool moveBatches(const QString& json, TextIndexStore& index, const std::atomic<bool>& stopping) {
    JsonText entries(json);
    QMap<QString, QString> batch;
    QString path;
    QString text;
    for (bool more = true; more;) {
        more = entries.nextText(path, text);
        if (more) batch.insert(path, text);
        if (batch.size() < TEXT_INDEX_MOVE_BATCH && (more || batch.isEmpty())) continue;
        if (stopping || !storeBatch(index, batch)) return false;
        batch.clear();
    }
    return true;
}

// The entries of `json`, a dictionary.
QMap<QString, QString> entriesOf(const QString& json) {
    QMap<QString, QString> all;
    JsonText entries(json);
    QString path;
    QString text;
    while (entries.nextText(path, text))
        all.insert(path, text);
    return all;
}

constexpr mode_t PRIVATE_FILE = 0600;

// A file's folder, opened when it and every folder on the way to it are the user's own
// (made when missing); closed when it goes.
class FileFolder {
  public:
    explicit FileFolder(const QString& file)
        : fd_(openOwnFolderPath(QFile::encodeName(QFileInfo(file).absolutePath()), true).fd)
        , name_(QFile::encodeName(QFileInfo(file).fileName())) {}
    ~FileFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileFolder(const FileFolder&) = delete;
    FileFolder& operator=(const FileFolder&) = delete;

    int fd() const { return fd_; }
    const char* name() const { return name_.constData(); }

  private:
    int fd_;
    QByteArray name_;
};

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
    }
    return true;
}

// Writes `text` to `file` in a folder of the user's own, readable by them alone, whole or
// not at all: written beside it, synced, renamed over it, and the folder synced.
bool writeWaitingFile(const QString& file, const QString& text) {
    const FileFolder folder(file);
    if (folder.fd() < 0) return false;
    const QByteArray partName = QByteArray(folder.name()) + ".part";
    unlinkat(folder.fd(), partName.constData(), 0);
    const int fd = openat(folder.fd(), partName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE);
    if (fd < 0) return false;
    bool written = writeAll(fd, text.toUtf8()) && fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    written = written && renameat(folder.fd(), partName.constData(), folder.fd(), folder.name()) == 0;
    if (!written) {
        unlinkat(folder.fd(), partName.constData(), 0);
        return false;
    }
    fsync(folder.fd());
    return true;
}

// The text of `file` when it is a regular file of the user's own in a folder of theirs,
// and its size in bytes.
std::optional<QString> readWaitingFile(const QString& file, qint64* bytes) {
    const FileFolder folder(file);
    if (folder.fd() < 0) return std::nullopt;
    const int fd = openat(folder.fd(), folder.name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    QByteArray bytesRead;
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && isOwnUser(info.st_uid);
    if (read) {
        bytesRead.resize(qsizetype(info.st_size));
        for (qsizetype at = 0; read && at < bytesRead.size();) {
            const ssize_t got = ::read(fd, bytesRead.data() + at, size_t(bytesRead.size() - at));
            if (got < 0 && errno == EINTR) continue;
            read = got > 0;
            at += std::max<ssize_t>(got, 0);
        }
    }
    ::close(fd);
    if (!read) return std::nullopt;
    *bytes = bytesRead.size();
    return QString::fromUtf8(bytesRead);
}

void removeWaitingFile(const QString& file) {
    const FileFolder folder(file);
    if (folder.fd() >= 0) unlinkat(folder.fd(), folder.name(), 0);
}

// The bytes free to the user in `folder`; none when that cannot be told.
std::optional<qint64> availableBytes(const QString& folder) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0) return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// The stored history as it stands, element by element; empty when no list is stored.
QJsonArray storedHistory(const Settings& settings) {
    const auto stored = settings.json(HISTORY_KEY);
    return stored && stored->isArray() ? stored->toArray() : QJsonArray();
}

// The text "path" of a stored element; none for anything but a record with one.
std::optional<QString> storedPath(const QJsonValue& element) {
    const QJsonValue path = element.toObject().value(QLatin1String("path")); // undefined for a non-object
    if (!path.isString()) return std::nullopt;
    return path.toString();
}

} // namespace

std::vector<CaptureRecord> captureHistory(const Settings& settings) {
    std::vector<CaptureRecord> history;
    for (const QJsonValue element : storedHistory(settings)) {
        const std::optional<QString> path = storedPath(element);
        if (!path) continue;
        const QJsonValue date = element.toObject().value(QLatin1String("date"));
        history.push_back({*path, date.isDouble() ? std::optional(date.toDouble()) : std::nullopt});
    }
    return history;
}

void setCaptureHistory(Settings& settings, const std::vector<CaptureRecord>& history) {
    // An undated record goes back as the store holds it: whatever stands in for its date
    // was written by someone else, and is theirs to read.
    QHash<QString, QJsonObject> undated;
    for (const QJsonValue element : storedHistory(settings)) {
        const std::optional<QString> path = storedPath(element);
        const QJsonObject record = element.toObject();
        if (path && !record.value(QLatin1String("date")).isDouble() && !undated.contains(*path))
            undated.insert(*path, record);
    }
    QJsonArray stored;
    for (const CaptureRecord& record : history) {
        if (record.date)
            stored.append(
                QJsonObject{{QStringLiteral("path"), record.path}, {QStringLiteral("date"), *record.date}});
        else
            stored.append(undated.value(record.path, QJsonObject{{QStringLiteral("path"), record.path}}));
    }
    settings.setJson(HISTORY_KEY, stored);
}

void recordHistory(Settings& settings, const QString& path, double date) {
    // On the stored elements themselves, so that every one this version cannot show (no
    // text path, no record at all) stays as written until the limit pushes it out.
    QJsonArray history = storedHistory(settings);
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        if (storedPath(history.at(i)) == path) history.removeAt(i);
    history.prepend(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("date"), date}});
    while (history.size() > CAPTURE_HISTORY_LIMIT)
        history.removeLast();
    settings.setJson(HISTORY_KEY, history);
}

QMap<QString, QString> settingsTextIndex(const Settings& settings) {
    const QString stored = settings.text(INDEX_KEY).value_or(QString());
    if (!JsonText(stored).isDictionary()) return {};
    return entriesOf(stored);
}

bool hasRoomToMove(qint64 available, qint64 fileBytes) {
    // The text, its folded form and their two indexes take about four and a half times
    // the file; the rest is left for the journal and for whatever else fills the disk.
    constexpr qint64 DATABASE_BYTES_PER_TEXT_BYTE = 8;
    return available >= fileBytes * DATABASE_BYTES_PER_TEXT_BYTE;
}

// Waiting paths handed on at once.
constexpr qsizetype WAITING_CHUNK = 1000;

struct TextIndexWithWaiting::Waiting {
    struct Entry {
        QString path;
        QString text;
        QString folded;
        QString foldedName;
    };
    std::vector<Entry> entries;
    QHash<QString, qsizetype> byPath;
};

TextIndexWithWaiting::TextIndexWithWaiting(TextIndexStore& stored)
    : stored_(stored) {}

TextIndexWithWaiting::~TextIndexWithWaiting() = default;

void TextIndexWithWaiting::setWaiting(const QMap<QString, QString>& texts) {
    auto waiting = std::make_shared<Waiting>();
    waiting->entries.reserve(size_t(texts.size()));
    for (auto entry = texts.begin(); entry != texts.end(); ++entry) {
        if (entry.value().isEmpty()) continue;
        waiting->byPath.insert(entry.key(), qsizetype(waiting->entries.size()));
        waiting->entries.push_back(
            {entry.key(), entry.value(), stored_.folded(entry.value()),
             stored_.folded(entry.key().mid(entry.key().lastIndexOf(QLatin1Char('/')) + 1))});
    }
    std::lock_guard lock(mutex_);
    waiting_ = std::move(waiting);
}

std::shared_ptr<const TextIndexWithWaiting::Waiting> TextIndexWithWaiting::waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void TextIndexWithWaiting::setText(const QString& path, const QString& text) {
    stored_.setText(path, text);
}

void TextIndexWithWaiting::addTexts(const QMap<QString, QString>& texts) {
    stored_.addTexts(texts);
}

void TextIndexWithWaiting::addMissingTexts(const QMap<QString, QString>& texts,
                                           std::function<void(bool stored)> done) {
    stored_.addMissingTexts(texts, std::move(done));
}

bool TextIndexWithWaiting::addTextsNow(const QMap<QString, QString>& texts) {
    return stored_.addTextsNow(texts);
}

bool TextIndexWithWaiting::isEmpty() {
    const auto waiting = this->waiting();
    return stored_.isEmpty() && (!waiting || waiting->entries.empty());
}

QMap<QString, QString> TextIndexWithWaiting::texts() {
    QMap<QString, QString> texts = stored_.texts();
    if (const auto waiting = this->waiting())
        for (const Waiting::Entry& entry : waiting->entries)
            if (!texts.contains(entry.path)) texts.insert(entry.path, entry.text);
    return texts;
}

void TextIndexWithWaiting::pathsContaining(const QString& foldedQuery,
                                           const std::function<bool(const QStringList& paths)>& chunk) {
    const auto waiting = this->waiting();
    if (!waiting || waiting->entries.empty()) return stored_.pathsContaining(foldedQuery, chunk);
    // The store's first, then the waiting entries the store has no entry for.
    QSet<QString> stored;
    bool wanted = true;
    stored_.pathsContaining(foldedQuery, [&](const QStringList& paths) {
        for (const QString& path : paths)
            stored.insert(path);
        return wanted = chunk(paths);
    });
    // A path the store has, under a text that does not match, is not listed either.
    QStringList candidates;
    const auto handOn = [&] {
        const QHash<QString, QString> inStore = stored_.textsOf(candidates);
        QStringList paths;
        for (const QString& path : std::as_const(candidates))
            if (!inStore.contains(path)) paths << path;
        candidates.clear();
        if (!paths.isEmpty()) wanted = chunk(paths);
    };
    for (auto entry = waiting->entries.rbegin(); wanted && entry != waiting->entries.rend(); ++entry) {
        if (!foldedQuery.isEmpty() && !entry->folded.contains(foldedQuery) &&
            !entry->foldedName.contains(foldedQuery))
            continue;
        if (stored.contains(entry->path)) continue;
        candidates << entry->path;
        if (candidates.size() == WAITING_CHUNK) handOn();
    }
    if (wanted && !candidates.isEmpty()) handOn();
}

QHash<QString, QString> TextIndexWithWaiting::textsOf(const QStringList& paths) {
    QHash<QString, QString> texts = stored_.textsOf(paths);
    const auto waiting = this->waiting();
    if (!waiting) return texts;
    for (const QString& path : paths)
        if (!texts.contains(path))
            if (const auto at = waiting->byPath.find(path); at != waiting->byPath.end())
                texts.insert(path, waiting->entries[size_t(*at)].text);
    return texts;
}

bool TextIndexWithWaiting::inMemory() {
    return stored_.inMemory();
}

QString TextIndexWithWaiting::folded(const QString& text) {
    return stored_.folded(text);
}

void TextIndexWithWaiting::setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) {
    stored_.setTroubleHandler(std::move(handler));
}

TextIndexMove::TextIndexMove(Settings& settings, TextIndexStore& index, TextIndexWithWaiting& waiting,
                             const QString& dataFolder, QObject* owner) {
    worker_.setMaxThreadCount(1);
    const QString besideSettings =
        QFileInfo(settings.path()).absolutePath() + QLatin1Char('/') + QLatin1String(WAITING_TEXT_INDEX_FILE);
    const QString besideDatabase =
        dataFolder.isEmpty() ? besideSettings
                             : dataFolder + QLatin1Char('/') + QLatin1String(WAITING_TEXT_INDEX_FILE);
    // The text the settings already hold, shared, not copied: the frame does not wait
    // for a large index to be read.
    const auto stored = settings.text(INDEX_KEY);
    if (!stored && !QFileInfo::exists(besideDatabase) && !QFileInfo::exists(besideSettings)) return;
    QPointer<QObject> guard(owner);
    worker_.start([this, json = stored.value_or(QString()), inSettings = stored.has_value(), &index, &waiting,
                   &settings, guard, besideDatabase, besideSettings, dataFolder]() mutable {
        QString waitingFile;
        qint64 bytes = 0;
        if (inSettings) {
            // A value that is no dictionary stays, for whoever can read it.
            if (!JsonText(json).isDictionary()) return;
            // Beside the database when it is on disk, its folder checked as the user's by
            // the store; else beside the settings file, where the text is already.
            const bool onDisk = !index.inMemory();
            for (const QString& place :
                 onDisk ? QStringList{besideDatabase, besideSettings} : QStringList{besideSettings}) {
                if (!writeWaitingFile(place, json)) continue;
                waitingFile = place;
                break;
            }
            if (!waitingFile.isEmpty()) {
                // An older one elsewhere is of the same value or an earlier one.
                if (besideDatabase != besideSettings)
                    removeWaitingFile(waitingFile == besideDatabase ? besideSettings : besideDatabase);
                // The settings are rewritten whole at every write: from now on, without it.
                postToMainQueue(guard, [&settings] { settings.remove(INDEX_KEY); });
            }
            bytes = json.size();
        } else {
            for (const QString& place : {besideDatabase, besideSettings}) {
                auto text = readWaitingFile(place, &bytes);
                if (!text) continue;
                json = std::move(*text);
                waitingFile = place;
                break;
            }
            if (waitingFile.isEmpty() || !JsonText(json).isDictionary()) return;
        }
        if (stopping_) return;
        const bool onDisk = !index.inMemory();
        // Taken in only with room for it: a full disk is not read through again at
        // every start, and the entries wait meanwhile where the search finds them.
        const QString folder = dataFolder.isEmpty() ? QFileInfo(besideSettings).absolutePath() : dataFolder;
        const auto available = onDisk ? availableBytes(folder) : std::nullopt;
        const bool moved =
            (!available || hasRoomToMove(*available, bytes)) && moveBatches(json, index, stopping_);
        if (stopping_) return;
        if (!moved) return waiting.setWaiting(entriesOf(json));
        // Kept where it waits until it is in a database on disk.
        if (!onDisk) return;
        if (!waitingFile.isEmpty())
            removeWaitingFile(waitingFile);
        else if (inSettings)
            postToMainQueue(guard, [&settings] { settings.remove(INDEX_KEY); });
    });
}

TextIndexMove::~TextIndexMove() {
    stopping_ = true;
    worker_.waitForDone();
}

void TextIndexMove::waitForDone() {
    worker_.waitForDone();
}

QString textIndexTroubleMessage(const TextIndexTrouble& trouble) {
    const QString name = QFileInfo(trouble.file).fileName();
    switch (trouble.kind) {
    case TextIndexTrouble::setAside:
        return QStringLiteral("Text index was damaged — set aside as %1 — the entries that still read are "
                              "brought back")
            .arg(name);
    case TextIndexTrouble::notOurs:
        return QStringLiteral("Text index kept in memory only: %1 is not yours").arg(trouble.file);
    case TextIndexTrouble::cannotOpen:
        return QStringLiteral("Text index kept in memory only: %1 can't be used").arg(trouble.file);
    case TextIndexTrouble::readOnly:
        return QStringLiteral("Text index at %1 is read-only — new captures are searchable until you quit")
            .arg(trouble.file);
    case TextIndexTrouble::diskFull:
        return QStringLiteral("Text index can't be saved — disk full?");
    case TextIndexTrouble::cannotWrite:
        return QStringLiteral("Text index can't be saved — %1 can't be written").arg(name);
    }
    return {};
}

void flashTextIndexTrouble(TextIndexStore& index, QObject* owner, std::function<void(const QString&)> flash) {
    QPointer<QObject> guard(owner);
    index.setTroubleHandler([guard, flash = std::move(flash)](const TextIndexTrouble& trouble) {
        const QString message = textIndexTroubleMessage(trouble);
        postToMainQueue(guard, [flash, message] { flash(message); });
    });
}

bool storeCaptureText(TextIndexStore& index, const QString& path, const QString& text) {
    index.setText(path, text);
    return !text.isEmpty();
}

void indexCaptureText(TextIndexStore& index, TextRecognitionPool& pool, const QString& path,
                      const QPointer<QObject>& context, std::function<void(bool)> completion) {
    QImage image = loadImageForRecognition(path);
    if (image.isNull()) {
        if (completion) completion(false);
        return;
    }
    pool.recognizeTextAsync(
        std::move(image), context,
        [&index, path, completion = std::move(completion)](const std::optional<RecognizedText>& recognized) {
            // A recogniser that could not run leaves the index alone.
            const bool found = recognized && storeCaptureText(index, path, recognized->joinedText());
            if (completion) completion(found);
        });
}

CaptureRecords::CaptureRecords(Settings& settings, TextIndexStore& index, TextRecognitionPool* pool,
                               QObject* owner, const QString& dataFolder)
    : settings_(settings)
    , index_(std::make_unique<TextIndexWithWaiting>(index))
    , pool_(pool)
    , owner_(owner)
    , move_(std::make_unique<TextIndexMove>(settings_, index, *index_, dataFolder, owner)) {}

CaptureRecords::~CaptureRecords() = default;

QMap<QString, QString> CaptureRecords::ocrTextIndex() const {
    return index_->texts();
}

bool CaptureRecords::storeCaptureText(const QString& path, const QString& text) {
    return ::storeCaptureText(*index_, path, text);
}

void CaptureRecords::recordHistory(const QString& path) {
    ::recordHistory(settings_, path, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void CaptureRecords::indexCaptureText(const QString& path, std::function<void(bool)> completion) {
    if (!pool_) {
        if (completion) completion(false);
        return;
    }
    ::indexCaptureText(*index_, *pool_, path, owner_, std::move(completion));
}
