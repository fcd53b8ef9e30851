#include "library/ExportDestination.h"

#include "library/LibraryServices.h"
#include "platform/PngName.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

bool occupied(const QString& path) {
    // exists() follows links; a dangling link still takes the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString exportDateStamp(const QDateTime& when) {
    return QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP"));
}

QString freeExportName(const QString& folder, const QString& name, bool isFolder) {
    const QDir dir(folder);
    if (!occupied(dir.filePath(name))) return name;
    const bool png = !isFolder && name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    const QString stem = png ? name.chopped(4) : name;
    const QString extension = png ? name.right(4) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(extension);
        if (!occupied(dir.filePath(candidate))) return candidate;
    }
}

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
            target = typed.dir().filePath(freeExportName(typed.absolutePath(), typed.fileName(), false));
        }
    } else {
        // Never over an earlier export: a taken name gets the next free number.
        const QString folder = QDir::cleanPath(services.lastSaveDirectory);
        target = QDir(folder).filePath(freeExportName(folder, name, isFolder));
    }

    const QString folder = isFolder ? target : QFileInfo(target).absolutePath();
    const bool existed = QFileInfo(folder).isDir();
    if (!existed && !QDir().mkpath(folder)) throw ExportFolderError(folder);
    if (!QFileInfo(folder).isDir()) throw ExportFolderError(folder);

    if (services.setLastSaveDirectory) services.setLastSaveDirectory(QFileInfo(target).absolutePath());
    return {target, isFolder && !existed};
}
