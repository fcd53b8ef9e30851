/*
 * Frames existing screenshots in the background, from picked files or from a whole folder, and
 * reports the outcome. Both commands settle their inputs first and meet in startFraming(), which
 * gives the work a copy of the style and a function that yields the output folder. The tally and
 * that folder then go to finishFraming(), which updates the style, last capture, history and text
 * index before it shows any message.
 */
#include "capture/FramingRuns.h"

#include "capture/BatchFrameFolder.h"
#include "capture/CaptureIndexing.h"
#include "capture/CaptureMessages.h"
#include "capture/ImportScreenshots.h"
#include "core/AppSettings.h"
#include "core/BackgroundWork.h"
#include "core/CaptureFiles.h"
#include "core/CaptureRecords.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/StyleControl.h"
#include "platform/Desktop.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/TempFolder.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

namespace {

// Both spellings of each extension are listed because file name patterns can be case-sensitive on
// Linux.
const QString IMAGE_FILES_FILTER =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.PNG *.JPG *.JPEG *.HEIC)");
const QString SHOW_IN_FOLDER = QStringLiteral("Show in Folder");

} // namespace

FramingRuns::FramingRuns(FeatureContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {}

void FramingRuns::importScreenshots() {
    if (!context_.platform.panels) return;
    const QStringList files = context_.platform.panels->chooseFiles(
        QStringLiteral("Import Screenshots"), QStringLiteral("Frame Them"), IMAGE_FILES_FILTER);
    if (files.isEmpty()) return;
    context_.frameWindow.flash(importProgressMessage(int(files.size())));
    // The save folder is looked up here, as the lambda is created, so a setting changed during the
    // run does not redirect its output.
    startFraming(FramingRun::import, files,
                 [folder = lastSaveDirectory(context_.platform)] { return folder; });
}

// `destination` is called from within the background work, so it should rest on values captured
// beforehand and not touch widgets.
void FramingRuns::startFraming(FramingRun run, const QStringList& inputs,
                               std::function<QString()> destination) {
    // The run works on its own copy of the style: a change made meanwhile does not reach it.
    const StyleConfig snapshot = context_.style;
    QThreadPool& pool = context_.pools.userInitiated();
    // The pool is captured by reference and also passed on to frameScreenshots(), so it has to
    // outlive the run.
    runInBackground(
        pool, this,
        [&pool, inputs, destination = std::move(destination), snapshot] {
            // Resolved before any framing and returned with the tally, because a batch's folder is
            // not known until this call has made it.
            const QString folder = destination();
            const FramingTally tally = frameScreenshots(inputs, folder, snapshot, pool);
            return std::pair{tally, folder};
        },
        [this, run, snapshot](const std::pair<FramingTally, QString>& done) {
            finishFraming(run, done.first, done.second, snapshot);
        });
}

// `tally.outputs` and `tally.sources` are matched by index; value() gives an empty entry instead
// of failing if the sources are fewer.
void FramingRuns::finishFraming(FramingRun run, const FramingTally& tally, const QString& outputFolder,
                                const StyleConfig& snapshot) {
    // This is the style the run started with, not the current one, so an edit made during the run
    // is not what gets passed on.
    context_.styleControl.changeStyle(snapshot);
    // The run's images are gone; the heap would otherwise keep their pages while idle.
    if (context_.platform.releaseFreedMemory) context_.platform.releaseFreedMemory();

    // Both values are optional: a run that has none leaves the previous last capture in place.
    if (tally.lastOutput) context_.lastCapture.lastOutputURL = tally.lastOutput;
    if (tally.lastSource) context_.lastCapture.adoptSource(*tally.lastSource);
    for (const QString& output : tally.outputs)
        context_.captureRecords.recordHistory(output);
    // Each output's text is read from the file it was framed from, once the framing has
    // let go of its memory.
    for (qsizetype i = 0; i < tally.outputs.size(); ++i)
        indexFramedOutput(context_, this, tally.outputs[i], tally.sources.value(i));

    const bool isImport = run == FramingRun::import;
    const QString title = isImport ? importAlertTitle(tally) : batchAlertTitle(tally);
    const QString text = framingSummaryText(tally, outputFolder);
    // Despite its name the count serves batches as well. At zero the user gets a warning, with no
    // success flash and no offer to open the folder.
    if (tally.importedCount == 0) {
        if (context_.platform.panels) context_.platform.panels->warning(title, text);
        return;
    }
    // The flash comes before the alert because alert() does not return until it has the user's
    // answer.
    context_.frameWindow.flash(isImport ? importSuccessMessage(tally) : batchSuccessMessage(tally));
    if (!context_.platform.panels) return;
    const int chosen = context_.platform.panels->alert(title, text, {SHOW_IN_FOLDER, QStringLiteral("OK")});
    // The answer is the button's position in the list above: 0 is "Show in Folder", 1 is "OK".
    if (chosen != 0 || !context_.platform.desktop) return;
    // The file browser may answer later; the flash goes only while the runs are alive.
    auto openFailed = [guard = QPointer<FramingRuns>(this)] {
        if (guard) guard->context_.frameWindow.flash(OPEN_FOLDER_FAILED_MESSAGE);
    };
    // An import points at its last file, since its save folder may hold other captures; a batch
    // has a folder of its own to show.
    if (isImport && tally.lastOutput)
        context_.platform.desktop->reveal(*tally.lastOutput, openFailed);
    else if (!isImport)
        context_.platform.desktop->reveal(outputFolder, openFailed);
}

void FramingRuns::batchFrameFolder() {
    if (!context_.platform.panels) return;
    const std::optional<QString> chosen = context_.platform.panels->chooseFolder(
        QStringLiteral("Batch Frame Folder"), QStringLiteral("Frame Folder"));
    if (!chosen || chosen->isEmpty()) return;
    // Listing the folder before the run starts separates an unreadable folder (none) from one
    // without screenshots (an empty list), and in both cases no output folder is created.
    const std::optional<QStringList> inputs = listBatchInputs(*chosen);
    if (!inputs) {
        context_.frameWindow.flash(COULD_NOT_READ_FOLDER);
        return;
    }
    if (inputs->isEmpty()) {
        context_.frameWindow.flash(NO_SCREENSHOTS_IN_FOLDER);
        return;
    }
    context_.frameWindow.flash(batchProgressMessage(int(inputs->size())));
    // The folder's name and place are settled now; it is made by the run.
    startFraming(FramingRun::batch, *inputs,
                 [chosenFolder = *chosen, fallback = lastSaveDirectory(context_.platform),
                  when = QDateTime::currentDateTime()] {
                     return createBatchOutputFolder(chosenFolder, fallback, when);
                 });
}

// The handlers keep a plain `this`, so the table must not call them after this object is
// destroyed.
void FramingRuns::registerCommands(CommandTable& table) {
    table.add(MenuRow::importScreenshots, {.title = QStringLiteral("Import Screenshots…"),
                                           .key = QKeySequence(Qt::CTRL | Qt::Key_I),
                                           .handler = [this](QAction*) { importScreenshots(); }});
    table.add(MenuRow::batchFrameFolder, {.title = QStringLiteral("Batch Frame Folder…"),
                                          .handler = [this](QAction*) { batchFrameFolder(); }});
}
