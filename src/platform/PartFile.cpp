/*
 * Builds a file under a temporary name and gives it the target's name only when its bytes are
 * complete. The calls run create(), write() as often as needed, then moveIntoPlace(), with errno
 * carrying the reason for a failure. The descriptor, the part's name and the moved flag record how
 * far this has come, and the destructor cleans up from them.
 */
#include "platform/PartFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The generator is per thread, so threads draw names without a lock; two 32-bit draws fill its
// 64-bit seed.
std::uint64_t randomNumber() {
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    return generator();
}

std::string partName(const std::string& target, const std::string& partTemplate) {
    if (partTemplate.empty()) {
        const std::size_t slash = target.rfind('/');
        const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        std::string number;
        // Base 36, lowest digit first, hence the insertion at the front: 71 gives "z", then "1z".
        // A zero still gives one digit. The target "/a/shot.png" would then get
        // "/a/.shot.png-1z.part".
        for (std::uint64_t n = randomNumber(); n != 0 || number.empty(); n /= 36)
            number.insert(number.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
        return target.substr(0, nameAt) + "." + target.substr(nameAt) + "-" + number + ".part";
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = partTemplate;
    const std::size_t at = name.rfind("XXXXXX");
    // Without the marker the name is the same at every attempt, so create() fails with EEXIST if
    // it is taken.
    if (at == std::string::npos) return name;
    for (std::size_t i = 0; i < 6; ++i)
        name[at + i] = LETTERS[randomNumber() % (sizeof(LETTERS) - 1)];
    return name;
}

} // namespace

PartFile::PartFile(std::string target, std::string partTemplate)
    : target_(std::move(target))
    , template_(std::move(partTemplate)) {}

PartFile::~PartFile() {
    // close() and unlink() may overwrite the errno a caller has yet to read after a failed step.
    const int reason = errno;
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!part_.empty() && !moved_) ::unlink(part_.c_str());
    errno = reason;
}

bool PartFile::create() {
    // The mode asked for passes through the umask, as for any new file; made exclusively,
    // so that a name already taken is never written into.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = partName(target_, template_);
        descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            part_ = name;
            return true;
        }
        // Only a taken name is worth another draw.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool PartFile::write(const void* data, std::size_t size) {
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0) {
            // A signal came before any byte was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // Without this, a write that takes nothing would loop for ever.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

bool PartFile::close() {
    if (descriptor_ < 0) return true;
    const int closed = ::close(descriptor_);
    // Forgotten even when close() fails: Linux has released the number by then, and a second close
    // could hit another file.
    descriptor_ = -1;
    return closed == 0;
}

bool PartFile::moveIntoPlace(bool replaceExisting) {
    if (part_.empty() || moved_) {
        errno = EBADF;
        return false;
    }
    // Closing comes first, so an error reported only now leaves the target untouched.
    if (!close()) return false;
    if (replaceExisting) {
        if (std::rename(part_.c_str(), target_.c_str()) != 0) return false;
    } else if (::renameat2(AT_FDCWD, part_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without the flag: a hard link also refuses an existing name.
        if (errno != EINVAL && errno != ENOSYS) return false;
        // The link gives the same file a second name, so removing the part's name leaves the
        // target whole.
        if (::link(part_.c_str(), target_.c_str()) != 0) return false;
        ::unlink(part_.c_str());
    }
    moved_ = true;
    return true;
}
