#include "capture/ImportScreenshots.h"

#include "core/OutputNames.h"
#include "platform/ImageFile.h"
#include "style/CaptureError.h"
#include "style/MockupPipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// Output paths of the runs still framing: a second import started meanwhile into the
// same folder sees their names as taken before the files are there.
QMutex inFlightMutex;
QSet<QString> inFlightOutputs;

QString plural(int count, const QString& word) {
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// A run shared by the calling thread and its helpers on the pool: every thread that
// joins takes the next unframed input until none is left. Helpers own the run with the
// caller, so one that the pool starts only after the caller has finished finds it
// closed and leaves at once, without touching the caller's inputs.
struct FramingRun {
    const QStringList& inputs;
    const QStringList& outputs;
    const StyleConfig& snapshot;
    const FramingOptions& options;
    std::vector<FramedFile> results;
    std::atomic<qsizetype> next{0};

    std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;
    int working = 0; // helpers inside work()

    void work() {
        for (qsizetype i; (i = next.fetch_add(1)) < inputs.size();)
            results[size_t(i)] = frameScreenshot(inputs[i], outputs[i], snapshot, options);
    }

    void helpOut() {
        {
            std::lock_guard lock(mutex);
            if (closed) return;
            ++working;
        }
        work();
        std::lock_guard lock(mutex);
        --working;
        idle.notify_all();
    }

    // The caller's side: frames until nothing is left, then waits only for helpers that
    // are still framing; helpers still queued (the pool busy elsewhere, perhaps with this
    // very caller) are never waited for.
    void workAndClose() {
        work();
        std::unique_lock lock(mutex);
        closed = true;
        idle.wait(lock, [this] { return working == 0; });
    }
};

} // namespace

QString framedOutputName(const QString& inputPath) {
    const QString name = QFileInfo(inputPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral("-framed.png");
}

QString claimFramedOutputPath(const QString& folder, const QString& inputPath, QSet<QString>& claimed) {
    const QString path = uniqueOutputPath(folder, framedOutputName(inputPath), claimed);
    claimed.insert(path);
    return path;
}

FramedFile frameScreenshot(const QString& input, const QString& output, const StyleConfig& snapshot,
                           const FramingOptions& options) {
    // Only a regular file is ever opened: a FIFO would block the reader for good.
    struct stat info {};
    if (stat(QFile::encodeName(input).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > options.maxInputBytes)
        return {};
    const auto image = ImageFileReader::open(input);
    if (!image) return {};

    StyleConfig style = snapshot;
    style.model = detectModel(image->size().width(), image->size().height(), snapshot.model);
    try {
        if (options.render)
            options.render(input, output, style);
        else
            createPhoneMockup(input, output, style);
    } catch (const CaptureError&) {
        return {};
    }
    return {true, style.model};
}

FramingTally frameScreenshots(const QStringList& inputs, const QString& destinationFolder,
                              const StyleConfig& snapshot, QThreadPool& pool, const FramingOptions& options) {
    // A folder that cannot be made is not reported here: every render into it fails.
    QDir().mkpath(destinationFolder);
    QStringList outputs;
    {
        QMutexLocker lock(&inFlightMutex);
        for (const QString& input : inputs)
            outputs.append(claimFramedOutputPath(destinationFolder, input, inFlightOutputs));
    }
    const auto releaseClaims = qScopeGuard([&outputs] {
        QMutexLocker lock(&inFlightMutex);
        for (const QString& output : outputs)
            inFlightOutputs.remove(output);
    });

    auto run = std::make_shared<FramingRun>(inputs, outputs, snapshot, options,
                                            std::vector<FramedFile>(size_t(inputs.size())));
    const qsizetype helperCount = std::min<qsizetype>(pool.maxThreadCount(), inputs.size()) - 1;
    for (qsizetype i = 0; i < helperCount; ++i)
        pool.start([run] { run->helpOut(); });
    run->workAndClose();

    FramingTally tally;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const FramedFile& result = run->results[size_t(i)];
        if (!result.framed) {
            ++tally.failedCount;
            continue;
        }
        ++tally.importedCount;
        tally.outputs.append(outputs[i]);
        tally.sources.append(inputs[i]);
        if (!tally.modelTitles.contains(title(result.model))) tally.modelTitles.append(title(result.model));
        tally.lastOutput = outputs[i];
        tally.lastSource = inputs[i];
    }
    return tally;
}

QString importProgressMessage(int fileCount) {
    return QStringLiteral("Importing ") + plural(fileCount, QStringLiteral("screenshot")) + QChar(0x2026);
}

QString importSuccessMessage(const FramingTally& tally) {
    return QStringLiteral("Detected ") + tally.modelTitles.join(QStringLiteral(", ")) +
           QStringLiteral(" — imported ") + QString::number(tally.importedCount) + QStringLiteral(" ✓");
}

QString importAlertTitle(const FramingTally& tally) {
    return tally.importedCount == 0 ? QStringLiteral("Import finished with problems")
                                    : QStringLiteral("Import complete");
}

QString framingSummaryText(const FramingTally& tally, const QString& outputFolder) {
    if (tally.importedCount == 0)
        return plural(tally.failedCount, QStringLiteral("screenshot")) +
               QStringLiteral(" could not be read or framed.");
    QString text = plural(tally.importedCount, QStringLiteral("screenshot")) +
                   QStringLiteral(" framed into \"") + QFileInfo(QDir::cleanPath(outputFolder)).fileName() +
                   QStringLiteral("\".");
    if (!tally.modelTitles.isEmpty())
        text +=
            QStringLiteral("\nDetected: ") + tally.modelTitles.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (tally.failedCount > 0)
        text += QLatin1Char('\n') + QString::number(tally.failedCount) +
                QStringLiteral(" could not be read or framed.");
    return text;
}
