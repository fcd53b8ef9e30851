#pragma once
// Finds new screenshots as the desktop's screenshot tools save them: inotify on the
// folders where Linux desktops put them. Lives on the main thread; reports there.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QSocketNotifier;

// A screenshot file that has just been completed in a watched folder.
struct AddedScreenshot {
    QString path;
    // Birth time where the file system keeps one, else the last modification.
    QDateTime created;
};

class ScreenshotWatcher : public QObject {
    Q_OBJECT
  public:
    struct Folder {
        QString path;
        // Only names containing "screenshot" (any case) count, as in the Pictures
        // folder that also holds the user's photos.
        bool screenshotNamesOnly = false;
    };
    // XDG Pictures/Screenshots (every image) and XDG Pictures (screenshot names only).
    static QList<Folder> defaultFolders();

    explicit ScreenshotWatcher(QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // Starts watching, first stopping a running watch. Returns why no watch could
    // start (nothing to watch, or inotify refused); then nothing is ever reported.
    // A missing folder is picked up when it appears later, however many of the folders
    // above it are made first (Pictures, then Pictures/Screenshots): its nearest existing
    // ancestor is watched meanwhile, so a watch starts even before any folder exists.
    [[nodiscard]] std::optional<QString> start(const QList<Folder>& folders = defaultFolders());
    void stop();
    bool isWatching() const { return fd_ >= 0; }

    // Marks a path Caselume writes itself, so that it is never taken for a new
    // screenshot. Callable from any thread, before or after the file is written.
    void registerOwnWrite(const QString& path);

    // True for names of Caselume's framed outputs ("x-framed.png", "x framed 2.png").
    static bool isOwnOutputName(const QString& fileName);
    // PNG, JPEG or HEIC by extension, any case.
    static bool isStillImageName(const QString& fileName);

  signals:
    // New, complete, regular still-image files, each path reported once for the
    // watcher's lifetime, in the order their writes completed.
    void screenshotsAdded(const QList<AddedScreenshot>& screenshots);

  private:
    void readEvents();
    // Watches each missing folder that now exists, else its nearest existing ancestor.
    void watchMissingFolders();
    std::optional<AddedScreenshot> accept(const Folder& folder, const QString& name);
    bool isOwnWrite(const QString& path) const;

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<int, Folder> watches_;
    // Folders that did not exist at start, keyed by their path.
    QHash<QString, Folder> missing_;
    // Watches of the nearest existing ancestors of missing folders: wd to the path. A
    // wd may also be a watched folder's (Pictures above Pictures/Screenshots).
    QHash<int, QString> ancestors_;
    QSet<QString> reported_;
    mutable QMutex ownWritesMutex_;
    QSet<QString> ownWrites_;
};
