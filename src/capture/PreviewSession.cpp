#include "capture/PreviewSession.h"

#include "capture/CaptureIndexing.h"
#include "capture/CaptureMessages.h"
#include "capture/PreviewLayout.h"
#include "capture/PreviewWindow.h"
#include "core/AppSettings.h"
#include "core/BringToFront.h"
#include "core/CaptureFiles.h"
#include "core/CaptureRecords.h"
#include "core/FrameWindowControl.h"
#include "core/KeyLatch.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/OutputNames.h"
#include "core/ScreenActivity.h"
#include "core/ScreenCoordinates.h"
#include "core/StyleControl.h"
#include "platform/ImageFile.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/PngName.h"
#include "platform/TempFolder.h"
#include "style/MockupPipeline.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <exception>

namespace {

QRectF toQRectF(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// A saved file's path as the records keep it: absolute, clean, no trailing slash.
QString recordPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Only a capture with auto-copy on and a restyle put the preview's image on the
// clipboard; a reopened file or a new screenshot framed for restyling is not on it.
bool previewOnClipboard(bool autoCopyCaptures, QWidget* preview) {
    const auto* window = qobject_cast<PreviewWindow*>(preview);
    return autoCopyCaptures && window && window->imageOnClipboard();
}

} // namespace

PreviewSession::PreviewSession(FeatureContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {}

PreviewSession::~PreviewSession() {
    QWidget* window = previewWindow_;
    setPreviewWindow(nullptr);
    delete window;
}

void PreviewSession::showCapturePreview(const CapturePreview& opened) {
    if (previewWindow_) previewWindow_->close(); // windowWillClose deletes its pending file

    // Beside the frame window, in global bottom-left points, with the window manager's
    // frame around it inside the visible frame; centred on the screen when neither side
    // has room.
    QWidget* window = context_.frameWindow.frameWindow();
    QScreen* screen = context_.frameWindow.frameScreen();
    const std::optional<Rect> visible = ::visibleFrame(screen);
    std::optional<QRectF> room;
    if (visible)
        room = previewRoom(toQRectF(*visible), expectedFrameExtents(screen));
    else if (window)
        room = toQRectF(globalFrame(window)); // no screen at all: placed by the frame, not sized

    const bool restylable = opened.sourceURL.has_value();
    const PreviewLayout layout =
        previewLayout(restylable, opened.image.deviceIndependentSize(), visible ? room->size() : QSizeF());
    auto* preview = new PreviewWindow(layout, restylable);
    preview->imageView()->setImage(opened.image);
    previewImageView_ = preview->imageView();
    previewSourceURL_ = opened.sourceURL;
    previewCanvasPopup_ = nullptr;
    previewBackdropPopup_ = nullptr;
    previewFramePopup_ = nullptr;

    if (restylable) {
        previewCanvasPopup_ = preview->canvasPopup();
        previewBackdropPopup_ = preview->backdropPopup();
        previewFramePopup_ = preview->framePopup();
        previewCanvasPopup_->setToolTip(QStringLiteral("Size of the finished image"));
        previewBackdropPopup_->setToolTip(QStringLiteral("Background behind the phone"));
        previewFramePopup_->setToolTip(QStringLiteral("Phone frame color"));
        context_.styleControl.attachStylePopups(popups());
        refreshPreviewPopups();
    }

    connect(preview->discardButton(), &QPushButton::clicked, this, &PreviewSession::discardPreview);
    connect(preview->saveButton(), &QPushButton::clicked, this, &PreviewSession::savePreview);
    // A Return still down from the capture that opened this preview saves nothing.
    connect(preview->saveKey(), &QShortcut::activated, this, [this] {
        if (context_.keyLatch.take(Qt::Key_Return)) savePreview();
    });
    connect(preview, &PreviewWindow::closing, this, &PreviewSession::windowWillClose);
    context_.menuKeys.installMenuKeys(preview);

    std::optional<QPointF> origin;
    if (room && window) origin = previewOrigin(*room, toQRectF(globalFrame(window)), layout.contentSize);
    if (origin) {
        setGlobalFrame(preview,
                       {origin->x(), origin->y(), layout.contentSize.width(), layout.contentSize.height()});
    } else if (screen) {
        QRect centred = preview->geometry();
        centred.moveCenter(screen->availableGeometry().center());
        preview->move(centred.topLeft());
    }

    preview->setImageOnClipboard(opened.imageOnClipboard);
    pendingMockupURL_ =
        opened.pendingMockupURL.isEmpty() ? std::nullopt : std::optional(opened.pendingMockupURL);
    pendingFileName_ =
        opened.pendingFileName.isEmpty() ? std::nullopt : std::optional(opened.pendingFileName);
    setPreviewWindow(preview);
    bringToFront(preview);
}

void PreviewSession::setPreviewWindow(QWidget* window) {
    previewWindow_ = window;
    context_.activity.setPreviewWindow(window);
}

void PreviewSession::refreshPreviewPopups() {
    context_.styleControl.showStyleIn(popups());
}

StylePopups PreviewSession::popups() const {
    return {previewCanvasPopup_, previewBackdropPopup_, previewFramePopup_};
}

std::optional<QString> PreviewSession::sourceInUse() const {
    return previewWindow_ ? previewSourceURL_ : std::nullopt;
}

void PreviewSession::rerenderPreviewIfNeeded() {
    refreshPreviewPopups();
    if (!previewWindow_ || !previewSourceURL_ || !pendingMockupURL_ || !QFileInfo::exists(*previewSourceURL_))
        return;
    // The renderer only reads the raw source and replaces the pending file atomically:
    // a failure leaves both as they were.
    QImage image;
    try {
        image = createPhoneMockup(*previewSourceURL_, *pendingMockupURL_, context_.style);
    } catch (const std::exception&) {
        context_.frameWindow.flash(REDRAW_FAILED_MESSAGE);
        return;
    }
    if (image.isNull()) return;
    if (auto* view = qobject_cast<PreviewImageView*>(previewImageView_.data())) view->setImage(image);
    if (autoCopyCaptures(context_.settings)) {
        QGuiApplication::clipboard()->setImage(image);
        if (auto* preview = qobject_cast<PreviewWindow*>(previewWindow_.data()))
            preview->setImageOnClipboard(true);
    }
}

void PreviewSession::savePreview() {
    if (!pendingMockupURL_ || !pendingFileName_) return;
    const QString pending = *pendingMockupURL_;
    const QString fileName = *pendingFileName_;
    const std::optional<QString> source = previewSourceURL_;
    const bool onClipboard = previewOnClipboard(autoCopyCaptures(context_.settings), previewWindow_);

    // Detached and out of sight while the panel runs: a preview opened meanwhile neither
    // closes this one nor deletes its pending file. Hidden, not closed, so a failed save
    // can bring it back.
    QPointer<QWidget> preview = previewWindow_;
    setPreviewWindow(nullptr);
    previewSourceURL_.reset();
    pendingMockupURL_.reset();
    pendingFileName_.reset();
    if (preview) preview->hide();

    auto endPreview = [&] {
        removeTemporaryFile(pending);
        if (preview) {
            preview->close();
            preview->deleteLater();
        }
    };

    // Without the panel a taken name is never replaced; with it, its own overwrite
    // question has already decided.
    const bool ask = askWhereToSave(context_.settings);
    std::optional<QString> target;
    if (ask) {
        target = runSavePanel(fileName);
        // The panel's overwrite question was about the name as typed; a name that gains
        // ".png" here never replaces a file.
        if (target && withPngExtension(*target) != *target) {
            const QFileInfo typed(withPngExtension(*target));
            target = uniqueOutputPath(typed.absolutePath(), typed.fileName());
        }
    } else {
        target = uniqueOutputPath(lastSaveDirectory(context_.platform), fileName);
    }
    context_.frameWindow.bringFrameToFront();

    if (!target) {
        context_.frameWindow.flash(notSavedMessage(onClipboard));
        endPreview();
        return;
    }
    if (!saveCopy(pending, *target, ask)) {
        context_.frameWindow.flash(SAVE_FAILED_MESSAGE);
        // The capture stays in its preview, unless another preview has taken its place.
        if (preview && !previewWindow_) {
            setPreviewWindow(preview);
            previewSourceURL_ = source;
            pendingMockupURL_ = pending;
            pendingFileName_ = fileName;
            bringToFront(preview);
        } else {
            endPreview();
        }
        return;
    }

    const QString saved = recordPath(*target);
    setLastSaveDirectory(context_.settings, QFileInfo(saved).absolutePath());
    context_.lastCapture.lastOutputURL = saved;
    context_.captureRecords.recordHistory(saved);
    indexFramedOutput(context_, this, saved, source);
    context_.frameWindow.flash(savedMessage(onClipboard));
    endPreview();
}

std::optional<QString> PreviewSession::runSavePanel(const QString& fileName) {
    if (!context_.platform.panels) return std::nullopt;
    return context_.platform.panels->chooseSaveFile(QStringLiteral("Save Mockup"),
                                                    lastSaveDirectory(context_.platform), fileName);
}

void PreviewSession::discardPreview() {
    const bool onClipboard = previewOnClipboard(autoCopyCaptures(context_.settings), previewWindow_);
    QPointer<QWidget> preview = previewWindow_;
    setPreviewWindow(nullptr);
    previewSourceURL_.reset();
    if (preview) {
        preview->close();
        preview->deleteLater();
    }
    if (pendingMockupURL_) removeTemporaryFile(*pendingMockupURL_);
    pendingMockupURL_.reset();
    pendingFileName_.reset();
    context_.frameWindow.bringFrameToFront();
    context_.frameWindow.flash(discardedMessage(onClipboard));
}

void PreviewSession::windowWillClose(QWidget* closing) {
    if (!closing || closing != previewWindow_) return;
    if (pendingMockupURL_) removeTemporaryFile(*pendingMockupURL_);
    pendingMockupURL_.reset();
    pendingFileName_.reset();
    setPreviewWindow(nullptr);
    previewSourceURL_.reset();
    closing->deleteLater();
}

void PreviewSession::openFileInPreview(const QString& url) {
    const std::optional<QImage> image = readImageFile(url);
    if (!image) return;
    const std::optional<QString> pending = temporaryFilePath(PENDING_TEMP_PREFIX);
    // The copy reads the file again: it may have been swapped for a FIFO meanwhile.
    const std::unique_ptr<QFile> source = openRegularFile(url);
    if (!pending || !source || !writeFileAtomically(*pending, source->readAll())) {
        if (pending) removeTemporaryFile(*pending);
        context_.frameWindow.flash(OPEN_CAPTURE_FAILED_MESSAGE);
        return;
    }
    context_.lastCapture.lastOutputURL = url;
    showCapturePreview(
        {.image = *image, .pendingMockupURL = *pending, .pendingFileName = QFileInfo(url).fileName()});
}

void PreviewSession::sweepStalePendingTemps() {
    if (const std::optional<QString> folder = privateTempFolder()) ::sweepStalePendingTemps(*folder);
}
