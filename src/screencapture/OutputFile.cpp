/*
 * Carries the output through open, write and commit on a part file that is renamed at the end. The
 * first failure is kept in error_, and later writes and the commit then return false without
 * touching the file.
 */
#include "screencapture/OutputFile.h"

#include <cerrno>
#include <cstring>

namespace {

// Hidden, in the target's own folder: a rename within one file system is atomic.
std::string partTemplate(const std::string& path) {
    // "/tmp/a.png" becomes "/tmp/.a.png.XXXXXX".
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
}

} // namespace

// part_ is built from path_, so path_ must stay declared before it.
OutputFile::OutputFile(std::string path)
    : path_(std::move(path))
    , part_(path_, partTemplate(path_)) {}

bool OutputFile::fail(const char* what, int error) {
    if (error_.empty()) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error);
    return false;
}

bool OutputFile::open() {
    if (!part_.create()) return fail("write", errno);
    opened_ = true;
    return true;
}

bool OutputFile::write(const char* data, std::size_t size) {
    if (!error_.empty()) return false;
    if (!opened_) return fail("write", EBADF);
    return part_.write(data, size) || fail("write", errno);
}

bool OutputFile::commit() {
    if (!error_.empty()) return false;
    if (!opened_) return fail("write", EBADF);
    if (!part_.close()) return fail("write", errno);
    return part_.moveIntoPlace() || fail("move into place", errno);
}
