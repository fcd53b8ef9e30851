#include "platform/Memory.h"

#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <sys/mman.h>

void releaseFreedMemory() {
    malloc_trim(0);
}

void returnFreedMemoryPromptly() {
    // A fixed trim threshold also fixes the threshold above which blocks are mapped on
    // their own (128 KiB): every image's pixels are then unmapped when freed.
    constexpr int TRIM_THRESHOLD = 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
}

ResidentMemory residentMemory() {
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return memory;
    // Lines such as "VmRSS:\t  123456 kB".
    const auto kilobytes = [](const QByteArray& line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    };
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) memory.current = kilobytes(line);
        else if (line.startsWith("VmHWM:")) memory.peak = kilobytes(line);
    }
    return memory;
}

namespace {

constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

struct Mapping {
    void* start;
    size_t length;
};

void unmap(void* mapping) {
    const auto* owned = static_cast<Mapping*>(mapping);
    ::munmap(owned->start, owned->length);
    delete owned;
}

} // namespace

QImage imageInOwnMemory(int width, int height, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth % 8 != 0) return {};
    // Rows aligned to 4 bytes, as QImage keeps them.
    const qsizetype bytesPerLine = (qsizetype(width) * (depth / 8) + 3) / 4 * 4;
    const size_t length = (size_t(bytesPerLine) * size_t(height) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    // Huge pages need a start on a huge-page boundary: map a page more, then trim.
    // Fresh small pages cost a fault each, which on some virtual machines adds up to
    // more than the whole render.
    void* mapped = ::mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return {};
    const auto first = reinterpret_cast<quintptr>(mapped);
    const quintptr aligned = (first + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (aligned > first) ::munmap(mapped, aligned - first);
    if (aligned + length < first + length + HUGE_PAGE)
        ::munmap(reinterpret_cast<void*>(aligned + length), first + HUGE_PAGE - aligned);
    void* start = reinterpret_cast<void*>(aligned);
    ::madvise(start, length, MADV_HUGEPAGE);
    auto* mapping = new Mapping{start, length};
    QImage image(static_cast<uchar*>(start), width, height, bytesPerLine, format, unmap, mapping);
    if (image.isNull()) unmap(mapping);
    return image;
}
