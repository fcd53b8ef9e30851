#pragma once
// The capture preview: the open preview window with its pending file, the raw source it
// restyles from and its style pop-ups, and Save, Discard, close and re-render. At most
// one preview is open. Main thread only.
#include "core/FeatureContext.h"
#include "core/PreviewOpener.h"
#include "core/StyleControl.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// Everything a preview opens with.
struct CapturePreview {
    QImage image{};
    // The raw source the preview restyles from; none for a fixed preview.
    std::optional<QString> sourceURL{};
    // The pending file Save writes out and Discard deletes; the preview owns it from
    // then on. Empty for none.
    QString pendingMockupURL{};
    // The name Save writes the pending file under.
    QString pendingFileName{};
    // The opener has put `image` on the clipboard: Save and Discard then say "copied".
    bool imageOnClipboard = false;
};

class PreviewSession : public QObject, public PreviewOpener {
    Q_OBJECT
  public:
    explicit PreviewSession(FeatureContext& context, QObject* parent = nullptr);
    ~PreviewSession() override;

    // Closes an open preview (its pending file goes with it) and opens `preview`:
    // restylable when it has a source, else fixed. The window is reported to the
    // screen activity while it is open.
    void showCapturePreview(const CapturePreview& preview);
    // Brings the preview's pop-ups in line with the live style.
    void refreshPreviewPopups();
    // Re-renders an open restylable preview from its source with the live style.
    void rerenderPreviewIfNeeded();
    // Save… and Return: writes the pending file into the last save folder or where the
    // save panel says, never over an existing file without the panel's question.
    void savePreview();
    void discardPreview();
    // A preview window is closing (close button, or a new preview replacing it); any
    // other window is left alone.
    void windowWillClose(QWidget* closing);
    // Opens a saved image as a fixed preview that saves under the file's own name.
    void openFileInPreview(const QString& url) override;
    // Deletes the pending files a quit or crash left in the temporary folder.
    void sweepStalePendingTemps();
    // The raw source the open preview restyles from; none without a restylable preview.
    std::optional<QString> sourceInUse() const;

    // The open preview and what it holds; none while no preview is open (also while
    // Save's panel runs).
    QWidget* previewWindow() const { return previewWindow_; }
    const std::optional<QString>& pendingMockupURL() const { return pendingMockupURL_; }
    const std::optional<QString>& pendingFileName() const { return pendingFileName_; }
    const std::optional<QString>& previewSourceURL() const { return previewSourceURL_; }
    QLabel* previewImageView() const { return previewImageView_; }
    // The style pop-ups of a restylable preview.
    QComboBox* previewCanvasPopup() const { return previewCanvasPopup_; }
    QComboBox* previewBackdropPopup() const { return previewBackdropPopup_; }
    QComboBox* previewFramePopup() const { return previewFramePopup_; }

  private:
    // Holds `window` as the open preview (none: no preview) and says so to the screen
    // activity, which would otherwise count a detached window until it is deleted.
    void setPreviewWindow(QWidget* window);
    // The save panel: the chosen file, none when cancelled.
    std::optional<QString> runSavePanel(const QString& fileName);
    StylePopups popups() const;

    FeatureContext& context_;
    QPointer<QWidget> previewWindow_;
    std::optional<QString> pendingMockupURL_;
    std::optional<QString> pendingFileName_;
    std::optional<QString> previewSourceURL_;
    QPointer<QLabel> previewImageView_;
    QPointer<QComboBox> previewCanvasPopup_;
    QPointer<QComboBox> previewBackdropPopup_;
    QPointer<QComboBox> previewFramePopup_;
};
