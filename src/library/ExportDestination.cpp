/*
 * Settles the path an export writes to, from the panel or from a free name in the last folder,
 * then makes sure its folder exists. Each throw comes before the last save folder is stored, so a
 * failed call leaves that setting alone.
 */
#include "library/ExportDestination.h"

#include "core/AppSettings.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/OutputNames.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/PngName.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

std::optional<QString> askForTarget(Panels* panels, const QString& startFolder, const QString& name,
                                    bool isFolder) {
    // No panel service reads as a dismissed panel, so the export ends as cancelled.
    if (!panels) return std::nullopt;
    if (isFolder) return panels->chooseNewFolder(QStringLiteral("Save App Store Set"), startFolder, name);
    return panels->chooseSaveFile(QStringLiteral("Save Export"), startFolder, name);
}

} // namespace

ExportTarget exportDestination(const QString& name, bool isFolder, FeatureContext& context) {
    const QString lastFolder = lastSaveDirectory(context.platform);
    QString target;
    if (askWhereToSave(context.settings)) {
        const std::optional<QString> chosen =
            askForTarget(context.platform.panels.get(), lastFolder, name, isFolder);
        context.frameWindow.bringFrameToFront();
        if (!chosen || chosen->isEmpty()) throw ExportCancelled();
        target = QDir::cleanPath(*chosen);
        // A PNG export typed with another extension gains ".png"; the panel asked about
        // the name as typed, so the name it gains never replaces a file.
        if (!isFolder && withPngExtension(target) != target) {
            const QFileInfo typed(withPngExtension(target));
            target = uniqueOutputPath(typed.absolutePath(), typed.fileName());
        }
    } else {
        // Never over an earlier export: a taken name gets the next free number.
        target = uniqueOutputPath(QDir::cleanPath(lastFolder), name, {},
                                  isFolder ? OutputKind::folder : OutputKind::file);
    }

    const QString folder = isFolder ? target : QFileInfo(target).absolutePath();
    // Must be read before mkpath: afterwards the folder exists either way, and createdFolder could
    // not tell a new one from the user's own.
    const bool existed = QFileInfo(folder).isDir();
    if (!existed && !QDir().mkpath(folder)) throw ExportFolderError(folder);
    if (!QFileInfo(folder).isDir()) throw ExportFolderError(folder);

    // The parent in both cases: "/a/Set" as a folder and "/a/x.png" as a file both store "/a".
    setLastSaveDirectory(context.settings, QFileInfo(target).absolutePath());
    return {target, isFolder && !existed};
}
