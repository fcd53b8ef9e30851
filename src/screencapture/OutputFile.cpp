#include "screencapture/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::OutputFile(QString path)
    : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporary_.isEmpty() && !committed_) ::unlink(temporary_.constData());
}

bool OutputFile::fail(const char* what, int error) {
    if (error_.isEmpty())
        error_ = QStringLiteral("cannot %1 %2: %3")
                     .arg(QLatin1String(what), path_, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool OutputFile::open() {
    const QFileInfo target(path_);
    // Hidden, in the target's own folder: a rename within one file system is atomic.
    temporary_ =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    descriptor_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        const int error = errno;
        temporary_.clear();
        return fail("write", error);
    }
    // mkostemp makes it private; the target gets the modes a new file gets here.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(descriptor_, 0666 & ~mask) != 0) return fail("write", errno);
    return true;
}

bool OutputFile::write(const char* data, std::size_t size) {
    if (!error_.isEmpty()) return false;
    if (descriptor_ < 0) return fail("write", EBADF);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail("write", errno);
        }
        if (written == 0) return fail("write", EIO);
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool OutputFile::commit() {
    if (!error_.isEmpty()) return false;
    if (descriptor_ < 0) return fail("write", EBADF);
    // Some file systems report a full disk only when the file is closed.
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) return fail("write", errno);
    if (::rename(temporary_.constData(), QFile::encodeName(path_).constData()) != 0)
        return fail("move into place", errno);
    committed_ = true;
    return true;
}
