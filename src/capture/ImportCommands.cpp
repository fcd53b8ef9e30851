// "Import Screenshots…", and the background framing run it shares with batch framing.
#include "capture/BatchFrameFolder.h"
#include "capture/CaptureFiles.h"
#include "capture/ImportScreenshots.h"
#include "platform/TempFolder.h"
#include "shell/AppDelegate.h"

#include <QThread>
#include <QThreadPool>
#include <QWidget>

namespace {

const QString IMAGE_FILES_FILTER =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.PNG *.JPG *.JPEG *.HEIC)");
const QString SHOW_IN_FOLDER = QStringLiteral("Show in Folder");

} // namespace

void AppDelegate::importScreenshots() {
    if (!platform_.chooseFiles) return;
    const QStringList files = platform_.chooseFiles(QStringLiteral("Import Screenshots"),
                                                    QStringLiteral("Frame Them"), IMAGE_FILES_FILTER);
    if (files.isEmpty()) return;
    flash(importProgressMessage(int(files.size())));
    startFraming(FramingRun::import, files, [folder = lastSaveDirectory()] { return folder; });
}

void AppDelegate::startFraming(FramingRun run, const QStringList& inputs,
                               std::function<QString()> destination) {
    if (!userInitiatedPool_) {
        userInitiatedPool_ = std::make_unique<QThreadPool>();
        userInitiatedPool_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    // The run works on its own copy of the style: a change made meanwhile does not reach it.
    const StyleConfig snapshot = style;
    QThreadPool* pool = userInitiatedPool_.get();
    // `this` stays valid on the pool: the controller waits for its pool before it goes,
    // and before it lets go of the platform that text indexing reads.
    pool->start([this, pool, run, inputs, destination = std::move(destination), snapshot] {
        const QString folder = destination();
        const FramingTally tally = frameScreenshots(inputs, folder, snapshot, *pool);
        QMetaObject::invokeMethod(
            this, [this, run, tally, folder, snapshot] { finishFraming(run, tally, folder, snapshot); },
            Qt::QueuedConnection);
        // Each output's image is read here, off the main thread, for its text.
        for (const QString& output : tally.outputs)
            pool->start([this, output] { indexCaptureText(output); });
    });
}

void AppDelegate::finishFraming(FramingRun run, const FramingTally& tally, const QString& outputFolder,
                                const StyleConfig& snapshot) {
    style = snapshot;
    style.save(settings());
    refreshStyleControls();
    resizeWindowForCurrentRatio();

    if (tally.lastOutput) lastOutputURL = tally.lastOutput;
    if (tally.lastSource) {
        // The private copy that stood for the last source is nobody's once the user's
        // own file takes its place, unless the open preview still restyles from it.
        const std::optional<QString> tempFolder = privateTempFolder();
        if (lastSourceURL && tempFolder && isOwnRawSourceCopy(*lastSourceURL, *tempFolder)) {
            if (previewWindow && previewSourceURL == lastSourceURL) {
                releaseHeldRawSource();
                heldRawSource_ = lastSourceURL;
            } else {
                removeTemporaryFile(*lastSourceURL);
            }
        }
        lastSourceURL = tally.lastSource;
    }
    for (const QString& output : tally.outputs)
        recordHistory(output);

    const bool isImport = run == FramingRun::import;
    const QString title = isImport ? importAlertTitle(tally) : batchAlertTitle(tally);
    const QString text = framingSummaryText(tally, outputFolder);
    if (tally.importedCount == 0) {
        if (platform_.showWarning) platform_.showWarning(title, text);
        return;
    }
    flash(isImport ? importSuccessMessage(tally) : batchSuccessMessage(tally));
    if (!platform_.alertWithButtons) return;
    const int chosen = platform_.alertWithButtons(title, text, {SHOW_IN_FOLDER, QStringLiteral("OK")});
    if (chosen != 0 || !platform_.revealInFolder) return;
    if (isImport && tally.lastOutput)
        platform_.revealInFolder(*tally.lastOutput);
    else if (!isImport)
        platform_.revealInFolder(outputFolder);
}
