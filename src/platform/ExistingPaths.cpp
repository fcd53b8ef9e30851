#include "platform/ExistingPaths.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A folder asked about this often is cheaper to read whole than to stat file by file.
constexpr int LIST_AFTER = 64;

// The modification time of `folder` in nanoseconds; none when it cannot be read.
std::optional<qint64> modified(const QString& folder) {
    struct stat info {};
    if (stat(QFile::encodeName(folder).constData(), &info) != 0) return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace

void ExistingPaths::refresh() {
    last_ = nullptr;
    for (auto folder = folders_.begin(); folder != folders_.end();) {
        if (folder->names && modified(folder.key()) == folder->readAt)
            ++folder;
        else
            folder = folders_.erase(folder);
    }
}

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
    // Taken before reading: a change made while the folder is read shows at the next refresh.
    const std::optional<qint64> readAt = modified(folder);
    if (!readAt) return false;
    into.readAt = *readAt;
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
