/*
 * Watches folders through inotify and reports a finished screenshot's path at most once. start()
 * watches the folders that exist and notes the missing ones, for which the nearest existing folder
 * above is watched until they appear. Events reach readEvents() through a socket notifier; it
 * keeps these tables up to date, passes file names to accept() and emits the accepted files as one
 * list. A file the app writes itself must be given to registerOwnWrite() before its writing ends;
 * a mutex guards that set, so this may happen on another thread.
 */
#include "platform/ScreenshotWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closing after a write and moving in mark a finished file; creation matters for folders.
// IN_ONLYDIR refuses a path that is not a directory.
constexpr uint32_t WATCH_MASK = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The form in which a path is remembered and compared: the folder resolved through
// links (it exists even when the file does not yet), then the file's name.
QString pathKey(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') +
           info.fileName();
}

QString folderKey(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

QList<ScreenshotWatcher::Folder> ScreenshotWatcher::defaultFolders() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // In the Screenshots folder any still image counts, in the pictures folder itself only names
    // containing "screenshot".
    return {{pictures + QStringLiteral("/Screenshots"), false}, {pictures, true}};
}

ScreenshotWatcher::ScreenshotWatcher(QObject* parent)
    : QObject(parent) {}

ScreenshotWatcher::~ScreenshotWatcher() {
    stop();
}

// Returns nothing on success, for which one watched folder or ancestor is enough; an error on
// another folder is then left out.
std::optional<QString> ScreenshotWatcher::start(const QList<Folder>& folders) {
    stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        // Saved at once, because the calls that build the message could change errno.
        const int error = errno;
        return QStringLiteral("Cannot watch for screenshots: %1").arg(systemError(error));
    }

    QString firstError;
    for (Folder folder : folders) {
        folder.path = folderKey(folder.path);
        const int wd = inotify_add_watch(fd_, QFile::encodeName(folder.path).constData(), WATCH_MASK);
        if (wd >= 0) {
            watches_.insert(wd, folder);
        } else if (errno == ENOENT) {
            missing_.insert(folder.path, folder);
        } else if (firstError.isEmpty()) {
            firstError = QStringLiteral("Cannot watch %1: %2").arg(folder.path, systemError(errno));
        }
    }
    watchMissingFolders();
    if (watches_.isEmpty() && ancestors_.isEmpty()) {
        stop();
        return firstError.isEmpty() ? QStringLiteral("No screenshot folder to watch") : firstError;
    }

    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ScreenshotWatcher::readEvents);
    return std::nullopt;
}

void ScreenshotWatcher::stop() {
    // The notifier goes before the descriptor it listens to is closed, and closing drops the
    // kernel's watches. Reported paths and own writes are kept, so a restart does not report them
    // again.
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    watches_.clear();
    missing_.clear();
    ancestors_.clear();
}

void ScreenshotWatcher::registerOwnWrite(const QString& path) {
    // Worked out before locking, because it reads the disk.
    const QString key = pathKey(path);
    QMutexLocker lock(&ownWritesMutex_);
    ownWrites_.insert(key);
}

// `path` must already be in the form pathKey() gives; accept() gets it by joining the folder's
// stored key and the file's name.
bool ScreenshotWatcher::isOwnWrite(const QString& path) const {
    QMutexLocker lock(&ownWritesMutex_);
    return ownWrites_.contains(path);
}

bool ScreenshotWatcher::isOwnOutputName(const QString& fileName) {
    // Matches "Shot-framed.png" and "Shot framed 2.png", but not "framed.png", which has no space
    // or hyphen before the word.
    static const QRegularExpression framed(QStringLiteral("[ -]framed( [0-9]+)?\\.png$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return framed.match(fileName).hasMatch();
}

bool ScreenshotWatcher::isStillImageName(const QString& fileName) {
    // Only the part after the last dot counts: "a.PNG" is accepted, "a.png.part" is not.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    return extension == QLatin1String("png") || extension == QLatin1String("jpg") ||
           extension == QLatin1String("jpeg") || extension == QLatin1String("heic");
}

// Tries each missing folder again, and while it is still absent watches the closest existing one
// above it. If Pictures and Pictures/Screenshots are both absent, the home folder is watched
// first; once Pictures appears, the next call moves down to it.
void ScreenshotWatcher::watchMissingFolders() {
    // A copy, since the loop removes entries from `missing_`.
    const QList<Folder> missing = missing_.values();
    for (const Folder& folder : missing) {
        // The same mask everywhere: adding a watch on a watched folder replaces its mask.
        const int wd = inotify_add_watch(fd_, QFile::encodeName(folder.path).constData(), WATCH_MASK);
        if (wd >= 0) {
            watches_.insert(wd, folder);
            missing_.remove(folder.path);
            continue;
        }
        if (errno != ENOENT) continue;
        for (QString above = QFileInfo(folder.path).path(); !above.isEmpty();) {
            const int ancestor = inotify_add_watch(fd_, QFile::encodeName(above).constData(), WATCH_MASK);
            if (ancestor >= 0) {
                ancestors_.insert(ancestor, above);
                break;
            }
            const QString next = QFileInfo(above).path();
            // The path above the root is the root itself, which ends the climb.
            if (errno != ENOENT || next == above) break;
            above = next;
        }
    }
    // Ancestors stay watched while any folder is missing. Pictures can be both a watched folder
    // and the parent of Screenshots, with one descriptor for both roles; removing that watch would
    // end its own reports, so the loop below spares it.
    if (!missing_.isEmpty()) return;
    // Every folder is watched itself now: the ancestors' events (a home folder's, say)
    // are no longer wanted.
    for (auto ancestor = ancestors_.cbegin(); ancestor != ancestors_.cend(); ++ancestor)
        if (!watches_.contains(ancestor.key())) inotify_rm_watch(fd_, ancestor.key());
    ancestors_.clear();
}

std::optional<AddedScreenshot> ScreenshotWatcher::accept(const Folder& folder, const QString& name) {
    if (!isStillImageName(name) || isOwnOutputName(name)) return std::nullopt;
    if (folder.screenshotNamesOnly && !name.contains(QLatin1String("screenshot"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString path = folder.path + QLatin1Char('/') + name;
    if (reported_.contains(path) || isOwnWrite(path)) return std::nullopt;

    // Never follows a link and never opens the file: a FIFO or device is only looked at.
    // An empty file is a tool's placeholder; its real content closes it again later.
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return std::nullopt;

    // Recorded only once the file has passed, so that an empty placeholder refused above can be
    // accepted when it is closed again.
    reported_.insert(path);
    const QFileInfo file(path);
    // Not every file system records a birth time.
    const QDateTime born = file.birthTime();
    return AddedScreenshot{path, born.isValid() ? born : file.lastModified()};
}

void ScreenshotWatcher::readEvents() {
    QList<AddedScreenshot> added;
    // Aligned because the events are read in place; the kernel puts only whole events into it.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    while (fd_ >= 0) {
        const ssize_t length = read(fd_, buffer.data(), buffer.size());
        // The descriptor does not block: an empty queue gives -1 and ends the loop.
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // Moved on before any `continue`. `len` counts the name with its padding: "a.png"
            // padded to 16 bytes, after a 16-byte header, advances by 32.
            offset += ssize_t(sizeof(inotify_event) + event->len);

            const bool isAncestor = ancestors_.contains(event->wd);
            const auto watch = watches_.constFind(event->wd);
            // Passes over events still queued for a watch that has been removed.
            if (watch == watches_.cend() && !isAncestor) continue;
            if (event->mask & IN_IGNORED) {
                // The folder went away; it is watched again when it reappears.
                if (watch != watches_.cend()) missing_.insert(watch->path, *watch);
                // The entry was copied to `missing_` first, because this invalidates `watch`.
                watches_.remove(event->wd);
                ancestors_.remove(event->wd);
                watchMissingFolders();
                continue;
            }
            if (event->len == 0) continue;
            if (event->mask & IN_ISDIR) {
                // A folder on the way to a missing one, or the missing one itself.
                if (!missing_.isEmpty()) watchMissingFolders();
                continue;
            }
            if (watch == watches_.cend()) continue;
            const Folder folder = *watch;
            const QString name = QFile::decodeName(event->name);
            // The creation of a file is passed over: its content is still to come, and the close
            // after writing follows.
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                if (auto screenshot = accept(folder, name)) added.append(*screenshot);
            }
        }
    }
    // Emitted once the queue is drained, so that receivers do not run while the tables are in use
    // above.
    if (!added.isEmpty()) emit screenshotsAdded(added);
}
