#include "screencapture/Image.h"

#include <utility>

#include <sys/mman.h>
#include <unistd.h>

Image::Image(Size size, bool shareable) {
    if (size.width <= 0 || size.height <= 0) return;
    size_ = size;
    const std::size_t length = bytes();
    void* memory = MAP_FAILED;
    if (shareable) {
        descriptor_ = ::memfd_create("caselume-screencapture", MFD_CLOEXEC);
        if (descriptor_ >= 0 && ::ftruncate(descriptor_, off_t(length)) == 0)
            memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
        if (memory == MAP_FAILED && descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    if (memory == MAP_FAILED)
        memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        size_ = {};
        return;
    }
    words_ = static_cast<std::uint32_t*>(memory);
}

Image::~Image() {
    release();
}

Image::Image(Image&& other) noexcept
    : size_(std::exchange(other.size_, {}))
    , words_(std::exchange(other.words_, nullptr))
    , descriptor_(std::exchange(other.descriptor_, -1))
    , alpha_(other.alpha_) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        release();
        size_ = std::exchange(other.size_, {});
        words_ = std::exchange(other.words_, nullptr);
        descriptor_ = std::exchange(other.descriptor_, -1);
        alpha_ = other.alpha_;
    }
    return *this;
}

void Image::release() {
    if (words_) ::munmap(words_, bytes());
    if (descriptor_ >= 0) ::close(descriptor_);
    words_ = nullptr;
    descriptor_ = -1;
    size_ = {};
}
