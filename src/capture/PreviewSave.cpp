// The preview's operations on the controller: opening, restyling, Save, Discard, close,
// reopening a saved file and the launch sweep of pending files. Main thread only.
#include "capture/CaptureMessages.h"
#include "capture/OutputNames.h"
#include "capture/PreviewLayout.h"
#include "capture/PreviewWindow.h"
#include "core/CaptureFiles.h"
#include "core/ScreenCoordinates.h"
#include "platform/ImageFile.h"
#include "platform/Panels.h"
#include "platform/TempFolder.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"
#include "style/MockupRenderer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>

#include <exception>

namespace {

template <class E, class Title> void fillPopup(QComboBox* popup, Title titleOf) {
    for (E value : allCases<E>())
        popup->addItem(titleOf(value), rawValue(value));
}

void selectTag(QComboBox* popup, int tag) {
    if (!popup) return;
    const int index = popup->findData(tag);
    if (index >= 0) popup->setCurrentIndex(index);
}

void bringToFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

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

void AppDelegate::showCapturePreview(const QImage& image, const std::optional<QString>& sourceURL) {
    if (previewWindow) previewWindow->close(); // windowWillClose deletes its pending file

    const bool restylable = sourceURL.has_value();
    const PreviewLayout layout = previewLayout(restylable, image.deviceIndependentSize());
    auto* preview = new PreviewWindow(layout, restylable);
    preview->imageView()->setImage(image);
    previewImageView = preview->imageView();
    previewSourceURL = sourceURL;
    previewCanvasPopup = nullptr;
    previewBackdropPopup = nullptr;
    previewFramePopup = nullptr;

    if (restylable) {
        QComboBox* canvas = preview->canvasPopup();
        fillPopup<CanvasSize>(canvas, [](CanvasSize c) { return menuTitle(c); });
        canvas->setToolTip(QStringLiteral("Size of the finished image"));
        connect(canvas, &QComboBox::activated, this, [this, canvas] { canvasPopupChanged(canvas); });

        QComboBox* backdrop = preview->backdropPopup();
        fillPopup<Backdrop>(backdrop, [](Backdrop b) { return title(b); });
        addRoundedCornersItem(backdrop);
        backdrop->setToolTip(QStringLiteral("Background behind the phone"));
        connect(backdrop, &QComboBox::activated, this, [this, backdrop] { backdropPopupChanged(backdrop); });

        QComboBox* frame = preview->framePopup();
        fillPopup<FrameFinish>(frame, [](FrameFinish f) { return title(f); });
        frame->setToolTip(QStringLiteral("Phone frame color"));
        connect(frame, &QComboBox::activated, this, [this, frame] { framePopupChanged(frame); });

        previewCanvasPopup = canvas;
        previewBackdropPopup = backdrop;
        previewFramePopup = frame;
        refreshPreviewPopups();
    }

    connect(preview->discardButton(), &QPushButton::clicked, this, &AppDelegate::discardPreview);
    connect(preview->saveButton(), &QPushButton::clicked, this, &AppDelegate::savePreview);
    connect(preview, &PreviewWindow::closing, this, &AppDelegate::windowWillClose);
    installMenuKeys(preview);

    // Beside the frame window, in global bottom-left points; centred on the screen when
    // neither side has room.
    QScreen* screen = screenOf(window);
    std::optional<Rect> visible = ::visibleFrame(screen);
    if (!visible && window) visible = globalFrame(window);
    std::optional<QPointF> origin;
    if (visible && window)
        origin = previewOrigin(toQRectF(*visible), toQRectF(globalFrame(window)), layout.contentSize);
    if (origin) {
        setGlobalFrame(preview,
                       {origin->x(), origin->y(), layout.contentSize.width(), layout.contentSize.height()});
    } else if (screen) {
        QRect centred = preview->geometry();
        centred.moveCenter(screen->availableGeometry().center());
        preview->move(centred.topLeft());
    }

    previewWindow = preview;
    preview->show();
    preview->raise();
    preview->activateWindow();
}

void AppDelegate::refreshPreviewPopups() {
    selectTag(previewCanvasPopup, rawValue(style.canvas));
    selectTag(previewBackdropPopup, rawValue(style.backdrop));
    markRoundedItem(previewBackdropPopup);
    selectTag(previewFramePopup, rawValue(style.finish));
}

void AppDelegate::rerenderPreviewIfNeeded() {
    refreshPreviewPopups();
    if (!previewWindow || !previewSourceURL || !pendingMockupURL || !QFileInfo::exists(*previewSourceURL))
        return;
    // The renderer only reads the raw source and replaces the pending file atomically:
    // a failure leaves both as they were.
    try {
        createPhoneMockup(*previewSourceURL, *pendingMockupURL, style);
    } catch (const std::exception&) {
        flash(REDRAW_FAILED_MESSAGE);
        return;
    }
    const std::optional<QImage> image = readImageFile(*pendingMockupURL);
    if (!image) return;
    if (auto* view = qobject_cast<PreviewImageView*>(previewImageView.data())) view->setImage(*image);
    if (autoCopyCaptures()) {
        QGuiApplication::clipboard()->setImage(*image);
        if (auto* preview = qobject_cast<PreviewWindow*>(previewWindow.data()))
            preview->setImageOnClipboard(true);
    }
}

void AppDelegate::savePreview() {
    if (!pendingMockupURL || !pendingFileName) return;
    const QString pending = *pendingMockupURL;
    const QString fileName = *pendingFileName;
    const std::optional<QString> source = previewSourceURL;
    const bool onClipboard = previewOnClipboard(autoCopyCaptures(), previewWindow);

    // Detached and out of sight while the panel runs: a preview opened meanwhile neither
    // closes this one nor deletes its pending file. Hidden, not closed, so a failed save
    // can bring it back.
    QPointer<QWidget> preview = previewWindow;
    previewWindow = nullptr;
    previewSourceURL.reset();
    pendingMockupURL.reset();
    pendingFileName.reset();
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
    const bool ask = askWhereToSave();
    std::optional<QString> target;
    if (ask) {
        target = runSavePanel(fileName);
    } else {
        target = uniqueOutputPath(lastSaveDirectory(), fileName);
    }
    bringToFront(window);

    if (!target) {
        flash(notSavedMessage(onClipboard));
        endPreview();
        return;
    }
    if (!saveCopy(pending, *target, ask)) {
        flash(SAVE_FAILED_MESSAGE);
        // The capture stays in its preview, unless another preview has taken its place.
        if (preview && !previewWindow) {
            previewWindow = preview;
            previewSourceURL = source;
            pendingMockupURL = pending;
            pendingFileName = fileName;
            bringToFront(preview);
        } else {
            endPreview();
        }
        return;
    }

    const QString saved = recordPath(*target);
    setLastSaveDirectory(QFileInfo(saved).absolutePath());
    lastCapture_.lastOutputURL = saved;
    recordHistory(saved);
    indexCaptureText(saved);
    flash(savedMessage(onClipboard));
    endPreview();
}

std::optional<QString> AppDelegate::runSavePanel(const QString& fileName) {
    if (!platform_.panels) return std::nullopt;
    return platform_.panels->chooseSaveFile(QStringLiteral("Save Mockup"), lastSaveDirectory(), fileName);
}

void AppDelegate::discardPreview() {
    const bool onClipboard = previewOnClipboard(autoCopyCaptures(), previewWindow);
    QPointer<QWidget> preview = previewWindow;
    previewWindow = nullptr;
    previewSourceURL.reset();
    if (preview) {
        preview->close();
        preview->deleteLater();
    }
    if (pendingMockupURL) removeTemporaryFile(*pendingMockupURL);
    pendingMockupURL.reset();
    pendingFileName.reset();
    bringToFront(window);
    flash(discardedMessage(onClipboard));
}

void AppDelegate::windowWillClose(QWidget* closing) {
    if (!closing || closing != previewWindow) return;
    if (pendingMockupURL) removeTemporaryFile(*pendingMockupURL);
    pendingMockupURL.reset();
    pendingFileName.reset();
    previewWindow = nullptr;
    previewSourceURL.reset();
    closing->deleteLater();
}

void AppDelegate::openFileInPreview(const QString& url) {
    const std::optional<QImage> image = readImageFile(url);
    if (!image) return;
    const std::optional<QString> pending = temporaryFilePath(PENDING_TEMP_PREFIX);
    if (!pending || !QFile::copy(url, *pending)) {
        if (pending) removeTemporaryFile(*pending);
        flash(OPEN_CAPTURE_FAILED_MESSAGE);
        return;
    }
    lastCapture_.lastOutputURL = url;
    showCapturePreview(*image, std::nullopt);
    pendingMockupURL = *pending;
    pendingFileName = QFileInfo(url).fileName();
}

void AppDelegate::sweepStalePendingTemps() {
    if (const std::optional<QString> folder = privateTempFolder()) ::sweepStalePendingTemps(*folder);
}
