#include "platform/ImageFile.h"

#include "platform/PngEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>

#include <libheif/heif.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `path` for reading only when it is a regular file. O_NONBLOCK keeps the open
// of a FIFO from waiting for a writer; the type is then checked on the opened file
// itself, so a file swapped after a check cannot slip through.
std::unique_ptr<QFile> openRegularFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

class QtImageReader final : public ImageFileReader {
  public:
    QtImageReader(std::unique_ptr<QFile> file, QSize size)
        : file_(std::move(file))
        , reader_(file_.get())
        , size_(size) {}

    static std::unique_ptr<ImageFileReader> open(std::unique_ptr<QFile> file) {
        QImageReader probe(file.get());
        const QByteArray format = probe.format();
        if (format != "png" && format != "jpeg") return nullptr;
        QSize size = probe.size();
        if (probe.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
        if (!size.isValid() || !withinImageLimits(size.width(), size.height())) return nullptr;
        if (!file->seek(0)) return nullptr;
        return std::make_unique<QtImageReader>(std::move(file), size);
    }

    QSize size() const override { return size_; }

    std::optional<QImage> read() override {
        reader_.setAutoTransform(true);
        QImage image = reader_.read();
        if (image.isNull() || image.size() != size_) return std::nullopt;
        image.setDevicePixelRatio(1);
        return image;
    }

  private:
    std::unique_ptr<QFile> file_;
    QImageReader reader_;
    QSize size_;
};

// libheif reads through these callbacks from the already opened file.
struct HeifFileAccess {
    static int64_t position(void* file) { return static_cast<QFile*>(file)->pos(); }
    static int read(void* data, size_t size, void* file) {
        return static_cast<QFile*>(file)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0
                                                                                                       : 1;
    }
    static int seek(int64_t position, void* file) {
        return static_cast<QFile*>(file)->seek(position) ? 0 : 1;
    }
    static heif_reader_grow_status waitForSize(int64_t target, void* file) {
        return target > static_cast<QFile*>(file)->size() ? heif_reader_grow_status_size_beyond_eof
                                                          : heif_reader_grow_status_size_reached;
    }
    static const heif_reader* reader() {
        static const heif_reader access{1, &position, &read, &seek, &waitForSize};
        return &access;
    }
};

class HeifImageReader final : public ImageFileReader {
  public:
    static std::unique_ptr<ImageFileReader> open(std::unique_ptr<QFile> file) {
        auto reader = std::unique_ptr<HeifImageReader>(new HeifImageReader(std::move(file)));
        if (!reader->context_) return nullptr;
        heif_context_set_maximum_image_size_limit(reader->context_.get(), MAX_IMAGE_SIDE);
        if (heif_context_read_from_reader(reader->context_.get(), HeifFileAccess::reader(),
                                          reader->file_.get(), nullptr)
                .code != heif_error_Ok)
            return nullptr;
        heif_image_handle* handle = nullptr;
        if (heif_context_get_primary_image_handle(reader->context_.get(), &handle).code != heif_error_Ok)
            return nullptr;
        reader->handle_.reset(handle);
        // The handle's size has the file's rotation and mirroring applied already.
        reader->size_ = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        if (!reader->size_.isValid() || !withinImageLimits(reader->size_.width(), reader->size_.height()))
            return nullptr;
        return reader;
    }

    QSize size() const override { return size_; }

    std::optional<QImage> read() override {
        const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
        heif_image* decoded = nullptr;
        if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok)
            return std::nullopt;
        const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(decoded, heif_image_release);
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        if (!pixels || QSize(width, height) != size_) return std::nullopt;
        // A view of libheif's buffer, copied before that buffer is released.
        const QImage view(pixels, width, height, stride,
                          alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        QImage result = alpha ? view.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              : view.convertToFormat(QImage::Format_RGB32);
        if (result.isNull()) return std::nullopt;
        return result;
    }

  private:
    explicit HeifImageReader(std::unique_ptr<QFile> file)
        : file_(std::move(file))
        , context_(heif_context_alloc(), heif_context_free)
        , handle_(nullptr, heif_image_handle_release) {}

    std::unique_ptr<QFile> file_;
    std::unique_ptr<heif_context, void (*)(heif_context*)> context_;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle_;
    QSize size_;
};

void allowImagesUpToTheLimits() {
    // Qt refuses images above 256 MiB of pixels by default; the limits above are ours.
    static const bool raised = [] {
        const int needed = int(MAX_IMAGE_PIXELS * 4 / (1024 * 1024)) + 1;
        if (QImageReader::allocationLimit() < needed) QImageReader::setAllocationLimit(needed);
        return true;
    }();
    Q_UNUSED(raised);
}

// Writes `data` to a fresh file beside `path` and renames it over `path`. The rename is
// atomic: readers see the old file or the whole new one. No fsync: the file need not
// survive a power cut, and syncing would often take longer than the whole render.
bool writeFileAtomically(const QString& path, const QByteArray& data) {
    const QFileInfo target(path);
    const QString temporary =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('-') +
        QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    if (written != data.size() || !closed ||
        ::rename(temporaryName.constData(), QFile::encodeName(path)) != 0) {
        ::unlink(temporaryName.constData());
        return false;
    }
    return true;
}

} // namespace

bool withinImageLimits(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

std::unique_ptr<ImageFileReader> ImageFileReader::open(const QString& path) {
    allowImagesUpToTheLimits();
    std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file) return nullptr;
    const QByteArray head = file->peek(64);
    switch (heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))) {
    case heif_filetype_yes_supported:
        return HeifImageReader::open(std::move(file));
    case heif_filetype_yes_unsupported:
        return nullptr;
    default:
        return QtImageReader::open(std::move(file));
    }
}

std::optional<QImage> readImageFile(const QString& path) {
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(path);
    return reader ? reader->read() : std::nullopt;
}

PngWriteResult writePngFile(const QImage& image, const QString& path) {
    const QByteArray png = encodePng(image);
    if (png.isEmpty()) return PngWriteResult::encodingFailed;
    return writeFileAtomically(path, png) ? PngWriteResult::written : PngWriteResult::writeFailed;
}
