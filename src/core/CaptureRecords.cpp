#include "core/CaptureRecords.h"

#include "core/JsonDictionaryReader.h"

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
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// What the records have to tell, held until someone listens: the move may meet it before
// the controller has wired its bar.
class RecordsNotices {
  public:
    void tell(const QString& message) {
        std::lock_guard lock(mutex_);
        if (listener_)
            listener_(message);
        else
            held_ << message;
    }
    void listen(std::function<void(const QString&)> listener) {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
        for (const QString& message : std::exchange(held_, {}))
            listener_(message);
    }

  private:
    std::mutex mutex_;
    std::function<void(const QString&)> listener_;
    QStringList held_;
};

namespace {

const QString HISTORY_KEY = QStringLiteral("captureHistory");
const QString INDEX_KEY = QStringLiteral("ocrTextIndex");

// The notices of the records living over each store, under the store and under the
// records' own index: the controller wires its bar to the store it made.
std::mutex noticesMutex;
QHash<const TextIndexStore*, std::weak_ptr<RecordsNotices>>& noticesByIndex() {
    static QHash<const TextIndexStore*, std::weak_ptr<RecordsNotices>> notices;
    return notices;
}

// Stores `batch` and waits until it is stored; whether it was.
bool storeBatch(TextIndexStore& index, const QMap<QString, QString>& batch) {
    std::promise<bool> stored;
    index.addMissingTexts(batch, [&stored](bool done) { stored.set_value(done); });
    return stored.get_future().get();
}

// Whether every entry of the old-format index in `json`, a dictionary, is stored; stops
// before a batch once `stopping` is set.
bool moveBatches(const QString& json, TextIndexStore& index, const std::atomic<bool>& stopping) {
    JsonDictionaryReader entries(json);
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

// The text entries of `json`, a dictionary, or those that still read of a damaged one.
QMap<QString, QString> entriesOf(const QString& json,
                                 JsonDictionaryReader::Text kind = JsonDictionaryReader::Text::sound) {
    QMap<QString, QString> all;
    JsonDictionaryReader entries(json, kind);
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

// The JSON text of `texts`, as an earlier version wrote the index.
QString waitingIndexText(const QMap<QString, QString>& texts) {
    QJsonObject object;
    for (auto entry = texts.begin(); entry != texts.end(); ++entry)
        object.insert(entry.key(), entry.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Keeps a damaged waiting file under a name of its own, for it is the user's text, and
// puts `kept` in its place (none when empty). The new name comes first, so that at no
// moment is the file under neither name. The path it is kept at; none when it could not
// be kept, and then nothing has changed.
std::optional<QString> setDamagedFileAside(const QString& file, const QString& kept) {
    const FileFolder folder(file);
    if (folder.fd() < 0) return std::nullopt;
    const QByteArray aside =
        QByteArray(folder.name()) + ".damaged-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")).toLatin1();
    if (linkat(folder.fd(), folder.name(), folder.fd(), aside.constData(), 0) != 0) {
        // A file system without links: renamed, then the kept entries written anew.
        if (renameat(folder.fd(), folder.name(), folder.fd(), aside.constData()) != 0) return std::nullopt;
    }
    fsync(folder.fd());
    if (kept.isEmpty() || !writeWaitingFile(file, kept)) unlinkat(folder.fd(), folder.name(), 0);
    return QFileInfo(file).absolutePath() + QLatin1Char('/') + QFile::decodeName(aside);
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
    if (!JsonDictionaryReader::isDictionary(stored)) return {};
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

void TextIndexWithWaiting::prepareToClose() {
    stored_.prepareToClose();
}

void TextIndexWithWaiting::setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) {
    stored_.setTroubleHandler(std::move(handler));
}

TextIndexMove::TextIndexMove(Settings& settings, TextIndexStore& index, TextIndexWithWaiting& waiting,
                             const QString& dataFolder, QObject* owner,
                             std::function<void(const QString&)> tell, FreeBytes freeBytes) {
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
    if (!tell) tell = [](const QString&) {};
    if (!freeBytes) freeBytes = availableBytes;
    QPointer<QObject> guard(owner);
    const QString settingsPath = settings.path();
    if (stored) {
        // Until the value has left the settings file, any write would rewrite it whole.
        settings.holdWrites();
        hold_ = std::make_shared<Hold>(settings);
    }
    // Ends the hold on the main thread, with the value gone once it is safe elsewhere.
    const auto release = [guard, hold = hold_](bool leaving) {
        if (leaving) hold->leaving = true;
        postToMainQueue(guard, [hold] { hold->release(); });
    };
    worker_.start([this, json = stored.value_or(QString()), inSettings = stored.has_value(), &index, &waiting,
                   release, besideDatabase, besideSettings, dataFolder, settingsPath, tell,
                   freeBytes]() mutable {
        QString waitingFile;
        qint64 bytes = 0;
        bool sound = false;
        if (inSettings) {
            sound = JsonDictionaryReader::isDictionary(json);
            // A value that is some other JSON stays, for whoever can read it. One that
            // is no JSON at all is damaged: it leaves whole, as a sound one does, and
            // what still reads of it is taken in below.
            if (!sound && (JsonDictionaryReader::isJson(json) || json.trimmed().isEmpty()))
                return release(false);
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
            }
            // The settings are rewritten whole at every write: from now on, without it,
            // once its text is safe in a file of its own.
            release(!waitingFile.isEmpty());
            bytes = json.size();
            // Damaged and kept nowhere else: the settings keep it, searched for the run.
            if (waitingFile.isEmpty() && !sound)
                return waiting.setWaiting(entriesOf(json, JsonDictionaryReader::Text::damaged));
        } else {
            for (const QString& place : {besideDatabase, besideSettings}) {
                auto text = readWaitingFile(place, &bytes);
                if (!text) continue;
                json = std::move(*text);
                waitingFile = place;
                break;
            }
            if (waitingFile.isEmpty()) return;
            sound = JsonDictionaryReader::isDictionary(json);
        }
        if (!sound) {
            // Damaged: what still reads takes its place, and the file is kept aside.
            const QMap<QString, QString> kept = entriesOf(json, JsonDictionaryReader::Text::damaged);
            json = kept.isEmpty() ? QString() : waitingIndexText(kept);
            const auto aside = setDamagedFileAside(waitingFile, json);
            if (!aside) return;
            tell(earlierTextIndexDamagedMessage(kept.size(), *aside));
            if (kept.isEmpty()) return;
            bytes = json.toUtf8().size();
        }
        if (stopping_) return;
        const bool onDisk = !index.inMemory();
        // Taken in only with room for it: a full disk is not read through again at
        // every start, and the entries wait meanwhile where the search finds them.
        const QString folder = dataFolder.isEmpty() ? QFileInfo(besideSettings).absolutePath() : dataFolder;
        const auto available = onDisk ? freeBytes(folder) : std::nullopt;
        const bool room = !available || hasRoomToMove(*available, bytes);
        if (!room) tell(earlierTextIndexWaitsMessage(waitingFile.isEmpty() ? settingsPath : waitingFile));
        const bool moved = room && moveBatches(json, index, stopping_);
        if (stopping_) return;
        if (!moved) return waiting.setWaiting(entriesOf(json));
        // Kept where it waits until it is in a database on disk.
        if (!onDisk) return;
        if (!waitingFile.isEmpty())
            removeWaitingFile(waitingFile);
        else if (inSettings)
            release(true);
    });
}

TextIndexMove::~TextIndexMove() {
    stopping_ = true;
    worker_.waitForDone();
    // Not yet told on the main thread: writes held meanwhile are written now, the value
    // gone if it is safe elsewhere.
    if (hold_) hold_->release();
}

void TextIndexMove::Hold::release() {
    if (!released.exchange(true)) {
        const bool leave = leaving;
        settings.releaseWrites(leave ? INDEX_KEY : QString());
        gone = leave;
    } else if (leaving && !gone.exchange(true)) {
        settings.remove(INDEX_KEY);
    }
}

void TextIndexMove::waitForDone() {
    worker_.waitForDone();
}

QString earlierTextIndexDamagedMessage(qsizetype kept, const QString& setAside) {
    const QString read = kept == 0   ? QStringLiteral("no entry could be read")
                         : kept == 1 ? QStringLiteral("1 entry that still reads is kept")
                                     : QStringLiteral("%1 entries that still read are kept").arg(kept);
    return QStringLiteral("Earlier text index was damaged — %1 — set aside as %2").arg(read, setAside);
}

QString earlierTextIndexWaitsMessage(const QString& waitingIn) {
    return QStringLiteral("Earlier text index not stored yet — disk full — searched meanwhile from %1")
        .arg(waitingIn);
}

QString textIndexTroubleMessage(const TextIndexTrouble& trouble) {
    const QString name = QFileInfo(trouble.file).fileName();
    switch (trouble.kind) {
    case TextIndexTrouble::setAside:
        return QStringLiteral("Text index was damaged — the entries that still read are brought back — set "
                              "aside as %1")
            .arg(name);
    case TextIndexTrouble::notOurs:
        return QStringLiteral("Text index kept in memory only — its folder or file is not yours — %1")
            .arg(trouble.file);
    case TextIndexTrouble::cannotOpen:
        return QStringLiteral("Text index kept in memory only — its file can't be used — %1")
            .arg(trouble.file);
    case TextIndexTrouble::readOnly:
        return QStringLiteral("Text index is read-only — new captures are searchable until you quit — %1")
            .arg(trouble.file);
    case TextIndexTrouble::diskFull:
        return QStringLiteral("Text index can't be saved — disk full?");
    case TextIndexTrouble::cannotWrite:
        return QStringLiteral("Text index can't be saved — the file can't be written — %1").arg(name);
    }
    return {};
}

void flashTextIndexTrouble(TextIndexStore& index, QObject* owner, std::function<void(const QString&)> flash) {
    QPointer<QObject> guard(owner);
    const auto flashLater = [guard, flash = std::move(flash)](const QString& message) {
        postToMainQueue(guard, [flash, message] { flash(message); });
    };
    index.setTroubleHandler(
        [flashLater](const TextIndexTrouble& trouble) { flashLater(textIndexTroubleMessage(trouble)); });
    std::shared_ptr<RecordsNotices> notices;
    {
        std::lock_guard lock(noticesMutex);
        notices = noticesByIndex().value(&index).lock();
    }
    if (notices) notices->listen(flashLater);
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
    , stored_(index)
    , index_(std::make_unique<TextIndexWithWaiting>(index))
    , pool_(pool)
    , owner_(owner)
    , notices_(std::make_shared<RecordsNotices>()) {
    {
        std::lock_guard lock(noticesMutex);
        noticesByIndex().insert(&stored_, notices_);
        noticesByIndex().insert(index_.get(), notices_);
    }
    move_ = std::make_unique<TextIndexMove>(
        settings_, index, *index_, dataFolder, owner,
        [notices = notices_](const QString& message) { notices->tell(message); });
}

CaptureRecords::~CaptureRecords() {
    move_.reset();
    std::lock_guard lock(noticesMutex);
    for (const TextIndexStore* index :
         {static_cast<const TextIndexStore*>(&stored_), static_cast<const TextIndexStore*>(index_.get())})
        if (noticesByIndex().value(index).lock() == notices_) noticesByIndex().remove(index);
}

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
