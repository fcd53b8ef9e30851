#pragma once
// A picture held whole as 32-bit words 0xAARRGGBB in the machine's byte order, rows one
// after another without padding.
#include "screencapture/Geometry.h"

#include <cstddef>
#include <cstdint>

class Image {
  public:
    Image() = default;
    // Every word 0; a null image when the memory is not to be had.
    explicit Image(Size size);
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool isNull() const { return words_ == nullptr; }
    Size size() const { return size_; }
    int width() const { return size_.width; }
    int height() const { return size_.height; }
    std::uint32_t* row(int y) { return words_ + std::size_t(y) * std::size_t(size_.width); }
    const std::uint32_t* row(int y) const { return words_ + std::size_t(y) * std::size_t(size_.width); }
    std::size_t bytes() const { return std::size_t(size_.width) * std::size_t(size_.height) * 4; }

    // Whether the words carry alpha, with the colours premultiplied by it; without, every
    // pixel counts as opaque.
    bool hasAlpha() const { return alpha_; }
    void setHasAlpha(bool alpha) { alpha_ = alpha; }

  private:
    void release();

    Size size_;
    std::uint32_t* words_ = nullptr;
    bool alpha_ = false;
};
