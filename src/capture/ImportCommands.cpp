// "Import Screenshots…", and the background framing run it shares with batch framing.
#include "capture/BatchFrameFolder.h"
#include "capture/ImportScreenshots.h"
#include "core/CaptureFiles.h"
#include "platform/Desktop.h"
#include "platform/Panels.h"
#include "platform/TempFolder.h"
#include "shell/AppDelegate.h"

#include <QThreadPool>
#include <QWidget>

namespace {

const QString IMAGE_FILES_FILTER =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.PNG *.JPG *.JPEG *.HEIC)");
const QString SHOW_IN_FOLDER = QStringLiteral("Show in Folder");

} // namespace

void AppDelegate::importScreenshots() {
    if (!platform_.panels) return;
    const QStringList files = platform_.panels->chooseFiles(QStringLiteral("Import Screenshots"),
                                                            QStringLiteral("Frame Them"), IMAGE_FILES_FILTER);
    if (files.isEmpty()) return;
    flash(importProgressMessage(int(files.size())));
    startFraming(FramingRun::import, files, [folder = lastSaveDirectory()] { return folder; });
}

void AppDelegate::startFraming(FramingRun run, const QStringList& inputs,
                               std::function<QString()> destination) {
    // The run works on its own copy of the style: a change made meanwhile does not reach it.
    const StyleConfig snapshot = style;
    QThreadPool& pool = pools_.userInitiated();
    // `this` stays valid on the pool: the controller waits for its pool before it goes,
    // and before it lets go of the platform that text indexing reads.
    runInBackground(
        pool, this,
        [this, &pool, inputs, destination = std::move(destination), snapshot] {
            const QString folder = destination();
            const FramingTally tally = frameScreenshots(inputs, folder, snapshot, pool);
            // Each output's image is read on the pool, off the main thread, for its text.
            for (const QString& output : tally.outputs)
                pool.start([this, output] { indexCaptureText(output); });
            return std::pair{tally, folder};
        },
        [this, run, snapshot](const std::pair<FramingTally, QString>& done) {
            finishFraming(run, done.first, done.second, snapshot);
        });
}

void AppDelegate::finishFraming(FramingRun run, const FramingTally& tally, const QString& outputFolder,
                                const StyleConfig& snapshot) {
    style = snapshot;
    style.save(settings());
    refreshStyleControls();
    resizeWindowForCurrentRatio();

    if (tally.lastOutput) lastCapture_.lastOutputURL = tally.lastOutput;
    if (tally.lastSource) lastCapture_.adoptSource(*tally.lastSource);
    for (const QString& output : tally.outputs)
        recordHistory(output);

    const bool isImport = run == FramingRun::import;
    const QString title = isImport ? importAlertTitle(tally) : batchAlertTitle(tally);
    const QString text = framingSummaryText(tally, outputFolder);
    if (tally.importedCount == 0) {
        if (platform_.panels) platform_.panels->warning(title, text);
        return;
    }
    flash(isImport ? importSuccessMessage(tally) : batchSuccessMessage(tally));
    if (!platform_.panels) return;
    const int chosen = platform_.panels->alert(title, text, {SHOW_IN_FOLDER, QStringLiteral("OK")});
    if (chosen != 0 || !platform_.desktop) return;
    if (isImport && tally.lastOutput)
        platform_.desktop->reveal(*tally.lastOutput);
    else if (!isImport)
        platform_.desktop->reveal(outputFolder);
}
