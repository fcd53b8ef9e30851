#include "library/ExportDestination.h"

#include "core/OutputNames.h"
#include "library/LibraryServices.h"
#include "platform/PngName.h"

#include <QDir>
#include <QFileInfo>

ExportTarget exportDestination(const QString& name, bool isFolder, const DestinationServices& services) {
    QString target;
    if (services.askWhereToSave) {
        const SavePanelRequest request{isFolder ? QStringLiteral("Save App Store Set")
                                                : QStringLiteral("Save Export"),
                                       services.lastSaveDirectory, name, isFolder};
        const std::optional<QString> chosen = services.savePanel ? services.savePanel(request) : std::nullopt;
        if (services.frameToFront) services.frameToFront();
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
        target = uniqueOutputPath(QDir::cleanPath(services.lastSaveDirectory), name, {},
                                  isFolder ? OutputKind::folder : OutputKind::file);
    }

    const QString folder = isFolder ? target : QFileInfo(target).absolutePath();
    const bool existed = QFileInfo(folder).isDir();
    if (!existed && !QDir().mkpath(folder)) throw ExportFolderError(folder);
    if (!QFileInfo(folder).isDir()) throw ExportFolderError(folder);

    if (services.setLastSaveDirectory) services.setLastSaveDirectory(QFileInfo(target).absolutePath());
    return {target, isFolder && !existed};
}
