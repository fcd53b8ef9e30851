/*
 * Turns a raw capture, or the captures in the history, into finished pictures on disk. The
 * commands that need a raw source check for it first and copy the live style, then hand their
 * steps to run, which turns an exception into a status message, refits where asked and flashes the
 * message last. The single-picture exports draw first and then go through save, so a destination
 * is asked for only once there is something to write. The App Store set asks for a folder instead
 * and has writeAppStoreSlides fill it.
 */
#include "library/CompositeExports.h"

#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/OutputNames.h"
#include "core/StyleControl.h"
#include "library/AppStoreSet.h"
#include "library/ExportCanvas.h"
#include "library/HistoryItem.h"
#include "library/MultiPhoneStage.h"
#include "library/SessionStory.h"
#include "library/TiltedFrame.h"
#include "platform/Desktop.h"
#include "platform/ImageFile.h"
#include "platform/ImageWorkers.h"
#include "platform/Platform.h"
#include "platform/PngEncoder.h"
#include "style/CaptureError.h"
#include "style/MockupRenderer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString NO_RAW_SOURCE = QStringLiteral("Re-capture or import first — no raw source");
const QString EXPORT_CANCELLED = QStringLiteral("Export cancelled");
const QString APP_STORE_SET = QStringLiteral("App Store Set");
const QString MULTI_PHONE_STAGE = QStringLiteral("Multi-Phone Stage");
const QString TILTED_FRAME = QStringLiteral("Tilted Frame");
const QString SESSION_STORY = QStringLiteral("Session Story");

// Stripes each slide is drawn and encoded in: enough that the last one to finish is short.
constexpr int STRIPES_PER_SLIDE = 16;

QString failed(const QString& feature) {
    return feature + QStringLiteral(" failed");
}

// With three slides, 3 written gives the full message, 2 gives "2 of 3 slides" and 0 the failure
// text.
QString appStoreSetMessage(int written) {
    const int total = int(appStoreSlides().size());
    if (written == total) return QStringLiteral("App Store Set saved — %1 slides ✓").arg(total);
    if (written > 0) return QStringLiteral("App Store Set saved — %1 of %2 slides").arg(written).arg(total);
    return failed(APP_STORE_SET);
}

} // namespace

std::array<bool, 3> writeAppStoreSlides(const QImage& phone, const BackdropColors& colors,
                                        const QString& folder) {
    std::array<bool, 3> written{};
    const auto& slides = appStoreSlides();
    // A null phone, like canvas memory that cannot be had below, leaves every entry false, which
    // exportAppStoreSet reports as a failed set.
    if (phone.isNull()) return written;
    // The slides take turns on one canvas's memory, large enough for each: fresh memory
    // costs the system a pass to clear it, more than drawing a slide does.
    int width = 0;
    int height = 0;
    for (const AppStoreSlide& slide : slides) {
        // Width and height are taken separately: slides of 100x300 and 200x150 would share a
        // 200x300 canvas, enough bytes for either.
        width = std::max(width, slide.width);
        height = std::max(height, slide.height);
    }
    const std::optional<QImage> memory = canvasImage(width, height, {});
    if (!memory) return written;
    uchar* const pixels = const_cast<uchar*>(memory->constBits()); // ours alone: no detach

    for (size_t i = 0; i < slides.size(); ++i) {
        const AppStoreSlide& slide = slides[i];
        // A view on the start of the shared memory, not a copy. Its rows are packed at this
        // slide's own width, 4 bytes a pixel, so a slide must be encoded before the next one
        // reuses the bytes.
        const QImage canvas(pixels, slide.width, slide.height, qsizetype(slide.width) * 4,
                            QImage::Format_ARGB32_Premultiplied);
        // Each stripe is drawn and then encoded while its rows are still in the cache, on
        // every free core. A slide is opaque wherever it is drawn (the backdrop covers it
        // without antialiasing), so it is written as RGB.
        PngStripeEncoder encoder(canvas, true, STRIPES_PER_SLIDE, true);
        // Set from several threads at once, hence atomic. One stripe that cannot be drawn spoils
        // the whole slide.
        std::atomic<bool> drawn{true};
        forEachIndex(imageWorkers(), encoder.stripeCount(), [&](int stripe) {
            // A stripe begins where the one before it ends: with end rows 100 and 200, stripe 1
            // starts at row 100 and has 100 rows. Stripes never overlap, so they can be cleared
            // and drawn at the same time.
            const int first = stripe == 0 ? 0 : encoder.endRow(stripe - 1);
            const int rows = encoder.endRow(stripe) - first;
            // Blank again after the slide before.
            std::memset(pixels + canvas.bytesPerLine() * first, 0,
                        size_t(canvas.bytesPerLine()) * size_t(rows));
            if (!drawAppStoreSlideRows(canvas, slide, phone, colors, first, rows)) drawn.store(false);
            encoder.encode(stripe);
        });
        // Gives up this slide only: its entry stays false and the following slides are still
        // tried.
        if (!drawn.load()) continue;
        QByteArray png = encoder.png();
        // A slide that was not opaque after all is written with its alpha.
        if (png.isEmpty()) png = encodePng(canvas);
        written[i] = !png.isEmpty() &&
                     writeFileAtomically(QDir(folder).filePath(slide.name + QStringLiteral(".png")), png);
    }
    return written;
}

bool isReadableImageFile(const QString& path) {
    return ImageFileReader::open(path) != nullptr;
}

CompositeExports::CompositeExports(FeatureContext& context, QDateTime stampTime)
    : context_(context)
    , stampTime_(std::move(stampTime)) {}

// A remembered path whose file has since been deleted or moved counts as no source, so the caller
// asks for a new capture instead of failing in the middle of an export.
std::optional<QString> CompositeExports::rawSource() const {
    const std::optional<QString>& source = context_.lastCapture.lastSourceURL;
    if (!source || !QFileInfo(*source).isFile()) return std::nullopt;
    return source;
}

QString CompositeExports::dateStamp() const {
    return outputDateStamp(stampTime_.isValid() ? stampTime_ : QDateTime::currentDateTime());
}

ExportTarget CompositeExports::destination(const QString& name, bool isFolder) const {
    return exportDestination(name, isFolder, context_);
}

void CompositeExports::refit() const {
    // A copy: the live style is what changeStyle replaces.
    const StyleConfig live = context_.style;
    context_.styleControl.changeStyle(live);
}

void CompositeExports::reveal(const QString& path) const {
    // Without a desktop service the reveal is simply skipped; the export itself is already on
    // disk.
    if (context_.platform.desktop) context_.platform.desktop->reveal(path);
}

void CompositeExports::run(const QString& feature, bool refits, const std::function<QString()>& steps) const {
    QString message;
    // ExportCancelled is itself a std::exception, so its handler has to stand first; the other way
    // round a dismissed panel would read as a failure.
    try {
        message = steps();
    } catch (const ExportCancelled&) {
        message = EXPORT_CANCELLED;
    } catch (const std::exception&) {
        message = failed(feature);
    }
    // The refit lays the bar out again and rewrites its status line: the message comes last.
    if (refits) refit();
    context_.frameWindow.flash(message);
}

QString CompositeExports::save(const QImage& image, const QString& prefix) const {
    const QString path = destination(prefix + dateStamp() + QStringLiteral(".png"), false).path;
    // The write comes before the bookkeeping: if it throws, neither the last output nor the
    // history names a file that was not written.
    writePNGImage(image, path);
    context_.lastCapture.lastOutputURL = path;
    context_.captureRecords.recordHistory(path);
    reveal(path);
    return path;
}

void CompositeExports::exportAppStoreSet() {
    const std::optional<QString> source = rawSource();
    if (!source) return context_.frameWindow.flash(NO_RAW_SOURCE);
    // One copy serves the whole export. The save panel may run an event loop in which the live
    // style could change, and the phone and the backdrop must still match.
    const StyleConfig style = context_.style;
    run(APP_STORE_SET, true, [&] {
        // Rendered before the destination is settled, so a render that throws leaves no new folder
        // behind.
        const QImage phone = phoneOnlyRender(*source, style);
        const ExportTarget folder = destination(APP_STORE_SET + QStringLiteral(" ") + dateStamp(), true);
        const std::array<bool, 3> written =
            writeAppStoreSlides(phone, currentBackdropColors(style), folder.path);
        int count = 0;
        // The flags are in slide order, so the same index finds the slide's name. The path has to
        // be built just as writeAppStoreSlides builds it, or the history would point at nothing.
        for (size_t i = 0; i < written.size(); ++i) {
            if (!written[i]) continue;
            context_.captureRecords.recordHistory(
                QDir(folder.path).filePath(appStoreSlides()[i].name + QStringLiteral(".png")));
            ++count;
        }
        // A partial set is still shown. With nothing written, only a folder made by this export is
        // removed; one the user already had stays, even when empty.
        if (count > 0) {
            reveal(folder.path);
        } else if (folder.createdFolder) {
            // Only an empty folder goes: rmdir refuses one that holds anything.
            QDir().rmdir(folder.path);
        }
        return appStoreSetMessage(count);
    });
}

void CompositeExports::exportMultiPhoneStage() {
    const std::optional<QString> source = rawSource();
    if (!source) return context_.frameWindow.flash(NO_RAW_SOURCE);
    const StyleConfig style = context_.style;
    run(MULTI_PHONE_STAGE, true, [&] {
        // Decoded once and reused for each model's render.
        const std::optional<QImage> sourceImage = readImageFile(*source);
        if (!sourceImage) throw CaptureError::unreadableImage();
        std::vector<StageRender> renders;
        for (ModelPreset model : STAGE_MODELS) {
            QImage render = renderPhoneMockup(*sourceImage, stageRenderStyle(style, model));
            // One failed model abandons the whole stage, as no stage is drawn with a phone
            // missing.
            if (render.isNull()) throw CaptureError::cannotCreateImage();
            renders.push_back({std::move(render), title(model)});
        }
        const std::optional<QImage> stage = drawMultiPhoneStage(renders);
        if (!stage) throw CaptureError::cannotCreateImage();
        save(*stage, MULTI_PHONE_STAGE + QStringLiteral(" "));
        return QStringLiteral("Multi-Phone Stage saved ✓");
    });
}

void CompositeExports::exportTiltedFrame() {
    const std::optional<QString> source = rawSource();
    if (!source) return context_.frameWindow.flash(NO_RAW_SOURCE);
    const StyleConfig style = context_.style;
    run(TILTED_FRAME, true, [&] {
        const std::optional<QImage> tilted =
            drawTiltedFrame(phoneOnlyRender(*source, style), currentBackdropColors(style));
        // Thrown rather than returned, so that run shows the failure message and save is never
        // reached.
        if (!tilted) throw CaptureError::cannotCreateImage();
        save(*tilted, TILTED_FRAME + QStringLiteral(" "));
        return QStringLiteral("Tilted Frame saved ✓");
    });
}

void CompositeExports::exportSessionStory() {
    // Drawn from the capture history, not the raw source: the frame window is left as it is.
    run(SESSION_STORY, false, [&] {
        const QString noCaptures = QStringLiteral("No captures in history yet");
        // isReadableImageFile is the test handed to the choice, so records whose file is gone or
        // is no image can be passed over by their headers alone.
        const std::vector<HistoryItem> chosen =
            chooseStoryRecords(historyItems(context_.captureRecords), isReadableImageFile);

        // Keeps each record beside its open reader, because the label drawn under the picture
        // needs the record's date and path later.
        struct Opened {
            HistoryItem record;
            std::unique_ptr<ImageFileReader> reader;
        };
        std::vector<Opened> opened;
        for (const HistoryItem& record : chosen) {
            // The file may have gone since it was chosen, so opening can still fail; that record
            // is skipped and the rest go on.
            std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(record.path);
            if (!reader) continue;
            opened.push_back({record, std::move(reader)});
        }
        // An ordinary return, not an exception: run flashes this text as it stands instead of
        // "Session Story failed".
        if (opened.empty()) return noCaptures;

        std::vector<StoryPicture> pictures;
        for (Opened& file : opened) {
            std::optional<QImage> image = file.reader->read();
            // A good header does not promise good pixels, so a file that opened may still fail to
            // decode and is left out.
            if (!image) continue;
            pictures.push_back({std::move(*image), storyLabel(file.record.date, file.record.path)});
        }
        if (pictures.empty()) return noCaptures;
        const std::optional<QImage> story = drawSessionStory(pictures, currentBackdropColors(context_.style));
        if (!story) throw CaptureError::cannotCreateImage();
        save(*story, SESSION_STORY + QStringLiteral(" "));
        // Counts the pictures drawn, not the records chosen: of 5 chosen, with one that will not
        // open and one that will not decode, the message says 3 shots.
        return QStringLiteral("Session Story saved — %1 shots ✓").arg(pictures.size());
    });
}
