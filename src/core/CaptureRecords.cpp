#include "core/CaptureRecords.h"

#include "platform/MainQueue.h"
#include "platform/Settings.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognitionPool.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString HISTORY_KEY = QStringLiteral("captureHistory");
const QString INDEX_KEY = QStringLiteral("ocrTextIndex");

} // namespace

std::vector<CaptureRecord> captureHistory(const Settings& settings) {
    std::vector<CaptureRecord> history;
    const auto stored = settings.json(HISTORY_KEY);
    if (!stored || !stored->isArray()) return history;
    for (const QJsonValue element : stored->toArray()) {
        const QJsonObject record = element.toObject(); // empty for anything but an object
        const QJsonValue path = record.value(QLatin1String("path"));
        const QJsonValue date = record.value(QLatin1String("date"));
        if (!path.isString() || !date.isDouble()) continue;
        history.push_back({path.toString(), date.toDouble()});
    }
    return history;
}

void setCaptureHistory(Settings& settings, const std::vector<CaptureRecord>& history) {
    QJsonArray stored;
    for (const CaptureRecord& record : history)
        stored.append(
            QJsonObject{{QStringLiteral("path"), record.path}, {QStringLiteral("date"), record.date}});
    settings.setJson(HISTORY_KEY, stored);
}

std::vector<CaptureRecord> historyWithRecord(std::vector<CaptureRecord> history, const QString& path,
                                             double date) {
    std::erase_if(history, [&](const CaptureRecord& record) { return record.path == path; });
    history.insert(history.begin(), CaptureRecord{path, date});
    if (history.size() > CAPTURE_HISTORY_LIMIT) history.resize(CAPTURE_HISTORY_LIMIT);
    return history;
}

void recordHistory(Settings& settings, const QString& path, double date) {
    setCaptureHistory(settings, historyWithRecord(captureHistory(settings), path, date));
}

QMap<QString, QString> settingsTextIndex(const Settings& settings) {
    QMap<QString, QString> index;
    const auto stored = settings.json(INDEX_KEY);
    if (!stored || !stored->isObject()) return index;
    const QJsonObject entries = stored->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry.value().isString()) index.insert(entry.key(), entry.value().toString());
    }
    return index;
}

void moveTextIndexFromSettings(Settings& settings, TextIndexStore& index, QObject* owner) {
    if (!settings.contains(INDEX_KEY)) return;
    // A value that is no dictionary at all stays where it is, for whoever can read it.
    const auto stored = settings.json(INDEX_KEY);
    if (!stored || !stored->isObject()) return;
    // A large index takes seconds to move: the frame does not wait for it. Should the
    // settings keep it after all (the application quit first), the next start moves it
    // again without overwriting what was indexed since.
    QPointer<QObject> guard(owner);
    index.addMissingTexts(settingsTextIndex(settings), [guard, &settings](bool stored) {
        if (stored) postToMainQueue(guard, [&settings] { settings.remove(INDEX_KEY); });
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
    pool.recognizeTextAsync(std::move(image), context,
                            [&index, path, completion = std::move(completion)](
                                const std::optional<RecognizedText>& recognized) {
                                // A recogniser that could not run leaves the index alone.
                                const bool found =
                                    recognized && storeCaptureText(index, path, recognized->joinedText());
                                if (completion) completion(found);
                            });
}

CaptureRecords::CaptureRecords(Settings& settings, TextIndexStore& index, TextRecognitionPool* pool,
                               QObject* owner)
    : settings_(settings)
    , index_(index)
    , pool_(pool)
    , owner_(owner) {
    moveTextIndexFromSettings(settings_, index_, owner);
}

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
