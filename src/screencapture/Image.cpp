/*
 * Owns the pixel memory as one anonymous mapping, which the system hands over filled with zeros. A
 * move leaves its source null, so each mapping is released once.
 */
#include "screencapture/Image.h"

#include <utility>

#include <sys/mman.h>

Image::Image(Size size) {
    if (size.width <= 0 || size.height <= 0) return;
    // A mapping of its own: a refusal comes back as a null image, not an exception.
    void* memory = ::mmap(nullptr, std::size_t(size.width) * std::size_t(size.height) * 4,
                          PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    size_ = size;
    words_ = static_cast<std::uint32_t*>(memory);
}

Image::~Image() {
    release();
}

Image::Image(Image&& other) noexcept
    : size_(std::exchange(other.size_, {}))
    , words_(std::exchange(other.words_, nullptr))
    , alpha_(other.alpha_) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        release();
        size_ = std::exchange(other.size_, {});
        words_ = std::exchange(other.words_, nullptr);
        alpha_ = other.alpha_;
    }
    return *this;
}

// bytes() is computed from size_, so the unmapping must come before size_ is cleared. On a null
// image this does nothing.
void Image::release() {
    if (words_) ::munmap(words_, bytes());
    words_ = nullptr;
    size_ = {};
}
