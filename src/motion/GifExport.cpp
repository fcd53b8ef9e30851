#include "motion/GifExport.h"

#include "platform/AtomicFile.h"
#include "platform/GifWriter.h"
#include "platform/MovieFrameReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Sample times are whole 1/600 s, on which the frames of movies at 10, 24, 25, 30, 50 and
// 60 a second all start.
constexpr int GIF_TIMESCALE = 600;

} // namespace

std::optional<MediaTime> gifSampleTime(double duration, double fps, size_t k) {
    if (!std::isfinite(duration) || !std::isfinite(fps) || duration <= 0 || fps <= 0) return std::nullopt;
    // Far beyond any movie, and short enough that every time below it is a qint64.
    const double end = std::min(std::round(duration * GIF_TIMESCALE), 0x1p62);
    const double t = std::round(double(k) * GIF_TIMESCALE / fps);
    if (!(t < end)) return std::nullopt;
    return MediaTime{qint64(t), GIF_TIMESCALE};
}

std::vector<MediaTime> gifSampleTimes(double duration, double fps, int maxFrames) {
    std::vector<MediaTime> times;
    for (int k = 0; k < maxFrames; ++k) {
        const std::optional<MediaTime> t = gifSampleTime(duration, fps, size_t(k));
        if (!t) break;
        times.push_back(*t);
    }
    return times;
}

int gifDelayCentiseconds(double fps) {
    return int(std::clamp(std::round(100.0 / fps), 1.0, 65535.0));
}

QString gifExportPath(const QString& moviePath, const QString& stamp,
                      const std::function<bool(const QString&)>& taken) {
    const QFileInfo movie(moviePath);
    const QString stem = movie.dir().filePath(movie.completeBaseName());
    const QString plain = stem + QStringLiteral(".gif");
    if (!taken(plain)) return plain;
    const QString stamped = stem + QLatin1Char(' ') + stamp;
    QString candidate = stamped + QStringLiteral(".gif");
    for (int number = 2; taken(candidate); ++number)
        candidate = stamped + QLatin1Char(' ') + QString::number(number) + QStringLiteral(".gif");
    return candidate;
}

QString gifPartTemplate(const QString& to) {
    const QFileInfo target(to);
    return target.dir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName()));
}

bool isGifPartName(const QString& fileName) {
    static const QRegularExpression form(QStringLiteral("^\\..+\\.gif\\.[A-Za-z0-9]{6}\\.part$"));
    return form.match(fileName).hasMatch();
}

void sweepStaleGifParts(const QString& folder, int staleAfter) {
    const QDir dir(folder);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-staleAfter);
    const QFileInfoList parts =
        dir.entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& part : parts)
        if (isGifPartName(part.fileName()) && part.lastModified() < before) QFile::remove(part.filePath());
}

namespace {

// Runs on `pool`, and borrows its free threads for the frames.
bool writeGifFromMovie(const QString& from, const QString& to, double fps, int maxFrames, QThreadPool* pool,
                       const GifExportStop& stop) {
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    auto reader = openMovieFrameReader(from, nullptr, stopped);
    if (!reader) return false;
    const double duration = reader->duration();
    // Frames that cannot be decoded are passed over, each still a step of the sampling:
    // the samples go on until maxFrames frames are found or the movie's frames end (a
    // damaged file may state any length).
    const std::vector<QImage> frames = reader->framesAt(
        [duration, fps](size_t k) { return gifSampleTime(duration, fps, k); }, size_t(maxFrames), pool);
    reader.reset();
    if (frames.empty() || stopped()) return false;

    // The rename replaces a file that appeared at the target meanwhile, in one step; the GIF
    // gets the mode a new file gets, like the movie beside it.
    return writeThroughPart(
        to,
        [&](const QString& part) {
            return writeAnimatedGif(part, frames, gifDelayCentiseconds(fps), nullptr, pool) && !stopped();
        },
        gifPartTemplate(to));
}

} // namespace

void exportGIF(const QString& from, const QString& to, double fps, int maxFrames,
               std::function<void(bool)> completion, QThreadPool* pool, GifExportStop stop) {
    auto finish = [completion = std::move(completion)](bool written) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completion, written] { completion(written); }, Qt::QueuedConnection);
    };
    if (!std::isfinite(fps) || fps <= 0 || maxFrames <= 0) {
        finish(false);
        return;
    }
    if (!pool) pool = QThreadPool::globalInstance();
    pool->start([from, to, fps, maxFrames, finish, pool, stop] {
        bool written = false;
        // Memory a damaged movie's stated picture size asks for may not be there: the
        // export then fails like any other, and its completion still comes.
        try {
            written = writeGifFromMovie(from, to, fps, maxFrames, pool, stop);
        } catch (const std::exception&) {
            written = false;
        }
        finish(written);
    });
}
