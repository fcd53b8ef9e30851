#pragma once
// Whether something exists at each of many paths, as QFileInfo::exists says (links
// followed), at a fraction of a stat apiece when many lie in one folder: once a folder has
// been asked about often, it is read whole and answered from its listing. A listing is
// kept until refresh() finds its folder changed, so one object serves run after run of
// questions. One thread at a time.
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class ExistingPaths {
  public:
    bool exists(const QString& path);
    // Drops the listings of the folders changed since they were read: call before each
    // run of questions.
    void refresh();

  private:
    struct Folder {
        int asked = 0;
        bool unreadable = false;
        // The names in the folder, once it has been read; its links are asked one by one.
        std::optional<QSet<QString>> names;
        QSet<QString> links;
        // The folder's modification time when it was read, in nanoseconds.
        qint64 readAt = 0;
    };
    // Reads `folder` whole; false when it cannot be read.
    static bool list(const QString& folder, Folder& into);

    QHash<QString, Folder> folders_;
    // The folder last asked about; looked up again whenever another is (an insertion may
    // move the hash's entries).
    QString lastName_;
    Folder* last_ = nullptr;
};
