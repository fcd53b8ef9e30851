// "Batch Frame Folder…": up to 50 screenshots of one folder into a new dated folder.
#include "capture/BatchFrameFolder.h"
#include "platform/Panels.h"
#include "shell/AppDelegate.h"

#include <QDateTime>

void AppDelegate::batchFrameFolder() {
    if (!platform_.panels) return;
    const std::optional<QString> chosen =
        platform_.panels->chooseFolder(QStringLiteral("Batch Frame Folder"), QStringLiteral("Frame Folder"));
    if (!chosen || chosen->isEmpty()) return;
    const std::optional<QStringList> inputs = listBatchInputs(*chosen);
    if (!inputs) {
        flash(COULD_NOT_READ_FOLDER);
        return;
    }
    if (inputs->isEmpty()) {
        flash(NO_SCREENSHOTS_IN_FOLDER);
        return;
    }
    flash(batchProgressMessage(int(inputs->size())));
    // The folder's name and place are settled now; it is made by the run.
    startFraming(
        FramingRun::batch, *inputs,
        [chosenFolder = *chosen, fallback = lastSaveDirectory(), when = QDateTime::currentDateTime()] {
            return createBatchOutputFolder(chosenFolder, fallback, when);
        });
}
