/*
 * Chooses a batch's input files by name alone and makes the one folder their framed outputs go
 * into. Listing turns a folder into sorted, capped paths; folder making builds a dated name from
 * the chosen folder, tries its parent, then the last save folder. No state is kept between calls:
 * the time and the fallback folder are passed in.
 */
#include "capture/BatchFrameFolder.h"

#include "core/OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasBatchExtension(const QString& name) {
    // The last dot counts: "a.png.txt" is left out, while ".png" passes with its dot at 0.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString extension = name.mid(dot + 1).toLower();
    return extension == QLatin1String("png") || extension == QLatin1String("jpg") ||
           extension == QLatin1String("jpeg") || extension == QLatin1String("heic");
}

// A new folder named name in parent, or name + " 2", " 3", ...; none when it cannot
// be made. mkdir either makes the folder or finds the name taken, so two runs never
// share one.
std::optional<QString> makeFolderAnew(const QString& parent, const QString& name) {
    if (!QDir().mkpath(parent)) return std::nullopt;
    for (int n = 1;; ++n) {
        const QString path =
            QDir(parent).filePath(n == 1 ? name : name + QLatin1Char(' ') + QString::number(n));
        if (mkdir(QFile::encodeName(path).constData(), 0777) == 0) return path;
        // EEXIST alone moves on to the next number; another error would likely come back for each
        // name and the loop would not end.
        if (errno != EEXIST) return std::nullopt;
    }
}

} // namespace

QStringList batchInputNames(const QStringList& entryNames) {
    QStringList names;
    std::copy_if(entryNames.begin(), entryNames.end(), std::back_inserter(names), hasBatchExtension);
    // UTF-16 order differs from code-point order above the Basic Multilingual Plane.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // Cut after the sort, so 60 names keep the first 50 in order, however the folder listed them.
    if (names.size() > MAX_BATCH_FILES) names.resize(MAX_BATCH_FILES);
    return names;
}

std::optional<QStringList> listBatchInputs(const QString& folder) {
    const QFileInfo info(folder);
    // entryList gives an empty list for an unreadable folder too, so this test tells failure from
    // a folder without screenshots.
    if (!info.isDir() || !info.isReadable()) return std::nullopt;
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList paths;
    for (const QString& name : batchInputNames(entries))
        paths.append(dir.filePath(name));
    return paths;
}

QString batchFolderName(const QString& chosenFolder, const QDateTime& when) {
    // Without cleanPath, "/home/Shots/" would have an empty fileName and the result would start at
    // "-framed".
    return QFileInfo(QDir::cleanPath(chosenFolder)).fileName() + QStringLiteral("-framed ") +
           outputDateStamp(when);
}

QString createBatchOutputFolder(const QString& chosenFolder, const QString& lastSaveDirectory,
                                const QDateTime& when) {
    const QString name = batchFolderName(chosenFolder, when);
    const QString parent = QFileInfo(QDir::cleanPath(chosenFolder)).absolutePath();
    // Adding an entry to a folder takes both write and search permission.
    const bool besideChosen = access(QFile::encodeName(parent).constData(), W_OK | X_OK) == 0;
    if (besideChosen) {
        if (auto made = makeFolderAnew(parent, name)) return *made;
    }
    // Reached also when the parent passed the access test but mkdir failed there, as on a full
    // disk.
    if (auto made = makeFolderAnew(lastSaveDirectory, name)) return *made;
    return QDir(besideChosen ? parent : lastSaveDirectory).filePath(name);
}

QString batchProgressMessage(int fileCount) {
    return QStringLiteral("Framing ") + QString::number(fileCount) + QStringLiteral(" screenshots") +
           QChar(0x2026);
}

QString batchSuccessMessage(const FramingTally& tally) {
    return QStringLiteral("Batch framed ") + QString::number(tally.importedCount) + QStringLiteral(" ✓");
}

QString batchAlertTitle(const FramingTally& tally) {
    return tally.importedCount == 0 ? QStringLiteral("Batch framing finished with problems")
                                    : QStringLiteral("Batch framing complete");
}
