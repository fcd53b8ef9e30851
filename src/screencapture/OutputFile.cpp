#include "screencapture/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

bool OutputFile::fail(const char* what, int error) {
    if (error_.empty()) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error);
    return false;
}

bool OutputFile::open() {
    // Hidden, in the target's own folder: a rename within one file system is atomic.
    const std::size_t slash = path_.rfind('/');
    temporary_ = path_.substr(0, slash + 1) + "." + path_.substr(slash + 1) + ".XXXXXX";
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
    if (!error_.empty()) return false;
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
    if (!error_.empty()) return false;
    if (descriptor_ < 0) return fail("write", EBADF);
    // Some file systems report a full disk only when the file is closed.
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) return fail("write", errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return fail("move into place", errno);
    committed_ = true;
    return true;
}
