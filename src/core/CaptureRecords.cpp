#include "core/CaptureRecords.h"

#include "platform/MainQueue.h"
#include "platform/Settings.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <future>
#include <optional>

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

// Whether every entry of the old-format index in `json` is stored; stops before a batch
// once `stopping` is set.
bool moveBatches(const QString& json, TextIndexStore& index, const std::atomic<bool>& stopping) {
    if (!JsonText(json).isDictionary()) return false;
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
    QMap<QString, QString> index;
    const QString stored = settings.text(INDEX_KEY).value_or(QString());
    if (!JsonText(stored).isDictionary()) return index;
    JsonText entries(stored);
    QString path;
    QString text;
    while (entries.nextText(path, text))
        index.insert(path, text);
    return index;
}

TextIndexMove::TextIndexMove(Settings& settings, TextIndexStore& index, QObject* owner) {
    worker_.setMaxThreadCount(1);
    // The text the settings already hold, shared, not copied: the frame does not wait
    // for a large index to be read. Should the settings keep it after all (the
    // application quit first), the next start moves it again without overwriting what
    // was indexed since; a value that is no dictionary stays, for whoever can read it.
    const auto stored = settings.text(INDEX_KEY);
    if (!stored) return;
    QPointer<QObject> guard(owner);
    worker_.start([this, json = *stored, &index, &settings, guard]() mutable {
        if (!moveBatches(json, index, stopping_)) return;
        postToMainQueue(guard, [&settings, json = std::move(json)]() mutable {
            settings.remove(INDEX_KEY);
            // The last copy of what may be a hundred megabytes is freed on another thread.
            QThreadPool::globalInstance()->start([json = std::move(json)] {});
        });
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
        return QStringLiteral(
                   "Text index was damaged — its text is kept in %1; new captures are indexed afresh")
            .arg(name);
    case TextIndexTrouble::notOurs:
        return QStringLiteral("Text index kept in memory only: %1 is not yours").arg(trouble.file);
    case TextIndexTrouble::cannotOpen:
        return QStringLiteral("Text index kept in memory only: %1 can't be used").arg(trouble.file);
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
                               QObject* owner)
    : settings_(settings)
    , index_(index)
    , pool_(pool)
    , owner_(owner)
    , move_(std::make_unique<TextIndexMove>(settings_, index_, owner)) {}

CaptureRecords::~CaptureRecords() = default;

QMap<QString, QString> CaptureRecords::ocrTextIndex() const {
    return index_.texts();
}

bool CaptureRecords::storeCaptureText(const QString& path, const QString& text) {
    return ::storeCaptureText(index_, path, text);
}

void CaptureRecords::recordHistory(const QString& path) {
    ::recordHistory(settings_, path, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void CaptureRecords::indexCaptureText(const QString& path, std::function<void(bool)> completion) {
    if (!pool_) {
        if (completion) completion(false);
        return;
    }
    ::indexCaptureText(index_, *pool_, path, owner_, std::move(completion));
}
