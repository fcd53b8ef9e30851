#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString partName(const QString& path, const QString& partTemplate) {
    QRandomGenerator* random = QRandomGenerator::global();
    if (partTemplate.isEmpty()) {
        const QFileInfo target(path);
        return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('-') +
               QString::number(random->generate64(), 36) + QStringLiteral(".part");
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < 6; ++i)
        letters += QLatin1Char(LETTERS[random->bounded(int(sizeof(LETTERS) - 1))]);
    QString name = partTemplate;
    return name.replace(name.lastIndexOf(QStringLiteral("XXXXXX")), 6, letters);
}

} // namespace

bool writeThroughPart(const QString& path, const std::function<bool(const QString& part)>& fill,
                      const QString& partTemplate, bool replaceExisting) {
    QString part;
    QByteArray partFile;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        part = partName(path, partTemplate);
        partFile = QFile::encodeName(part);
        fd = ::open(partFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool closed = ::close(fd) == 0;
    const QByteArray target = QFile::encodeName(path);
    const auto moved = [&] {
        if (replaceExisting) return std::rename(partFile.constData(), target.constData()) == 0;
        if (::renameat2(AT_FDCWD, partFile.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // A file system without the flag: a hard link also refuses an existing name.
        if (errno != EINVAL && errno != ENOSYS) return false;
        if (::link(partFile.constData(), target.constData()) != 0) return false;
        ::unlink(partFile.constData());
        return true;
    };
    if (!closed || !fill(part) || !moved()) {
        const int reason = errno;
        ::unlink(partFile.constData());
        errno = reason;
        return false;
    }
    return true;
}
