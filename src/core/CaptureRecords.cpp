#include "core/CaptureRecords.h"

#include "platform/Settings.h"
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

QMap<QString, QString> ocrTextIndex(const Settings& settings) {
    QMap<QString, QString> index;
    const auto stored = settings.json(INDEX_KEY);
    if (!stored || !stored->isObject()) return index;
    const QJsonObject entries = stored->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry.value().isString()) index.insert(entry.key(), entry.value().toString());
    }
    return index;
}

void setOcrTextIndex(Settings& settings, const QMap<QString, QString>& index) {
    QJsonObject stored;
    for (auto entry = index.begin(); entry != index.end(); ++entry)
        stored.insert(entry.key(), entry.value());
    settings.setJson(INDEX_KEY, stored);
}

bool storeCaptureText(Settings& settings, const QString& path, const QString& text) {
    QMap<QString, QString> index = ocrTextIndex(settings);
    if (text.isEmpty())
        index.remove(path);
    else
        index.insert(path, text);
    setOcrTextIndex(settings, index);
    return !text.isEmpty();
}

void indexCaptureText(Settings& settings, TextRecognitionPool& pool, const QString& path,
                      const QPointer<QObject>& context, std::function<void(bool)> completion) {
    QImage image = loadImageForRecognition(path);
    if (image.isNull()) {
        if (completion) completion(false);
        return;
    }
    pool.recognizeTextAsync(std::move(image), context,
                            [&settings, path, completion = std::move(completion)](
                                const std::optional<RecognizedText>& recognized) {
                                // A recogniser that could not run leaves the index alone.
                                const bool found =
                                    recognized && storeCaptureText(settings, path, recognized->joinedText());
                                if (completion) completion(found);
                            });
}

CaptureRecords::CaptureRecords(Settings& settings, TextRecognitionPool* pool, QObject* owner)
    : settings_(settings)
    , pool_(pool)
    , owner_(owner) {}

void CaptureRecords::recordHistory(const QString& path) {
    ::recordHistory(settings_, path, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void CaptureRecords::indexCaptureText(const QString& path, std::function<void(bool)> completion) {
    if (!pool_) {
        if (completion) completion(false);
        return;
    }
    ::indexCaptureText(settings_, *pool_, path, owner_, std::move(completion));
}
