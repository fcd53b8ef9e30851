#include "platform/ExistingPaths.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace {

// A folder asked about this often is cheaper to read whole than to stat file by file.
constexpr int LIST_AFTER = 64;

} // namespace

bool ExistingPaths::exists(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == path.size() - 1) return QFileInfo::exists(path);
    // Paths come folder by folder: the last one is looked up without hashing its name.
    const QStringView folderName = QStringView(path).left(slash);
    if (!last_ || folderName != lastName_) {
        lastName_ = folderName.toString();
        last_ = &folders_[lastName_];
    }
    Folder& folder = *last_;
    if (!folder.names && !folder.unreadable && ++folder.asked > LIST_AFTER)
        folder.unreadable = !list(lastName_, folder);
    if (!folder.names) return QFileInfo::exists(path);
    const QString name = path.mid(slash + 1);
    if (!folder.links.isEmpty() && folder.links.contains(name)) return QFileInfo::exists(path);
    return folder.names->contains(name);
}

bool ExistingPaths::list(const QString& folder, Folder& into) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return false;
    QSet<QString> names;
    while (const dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        names.insert(name);
        // A link may lead nowhere, and a file system that does not give types may hold one.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) into.links.insert(name);
    }
    closedir(dir);
    into.names = std::move(names);
    return true;
}
