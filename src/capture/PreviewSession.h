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

class PreviewSession : public QObject, public PreviewOpener {
    Q_OBJECT
  public:
    explicit PreviewSession(FeatureContext& context, QObject* parent = nullptr);
    ~PreviewSession() override;

    // Closes an open preview (its pending file goes with it) and opens one on `image`,
    // restylable from `sourceURL` when given, else fixed. The opener records
    // pendingMockupURL and pendingFileName only after this returns.
    void showCapturePreview(const QImage& image, const std::optional<QString>& sourceURL);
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

    std::optional<QString> pendingMockupURL;
    std::optional<QString> pendingFileName;
    QPointer<QWidget> previewWindow;
    std::optional<QString> previewSourceURL;
    QPointer<QLabel> previewImageView;
    QPointer<QComboBox> previewCanvasPopup;
    QPointer<QComboBox> previewBackdropPopup;
    QPointer<QComboBox> previewFramePopup;

  private:
    // The save panel: the chosen file, none when cancelled.
    std::optional<QString> runSavePanel(const QString& fileName);
    StylePopups popups() const;

    FeatureContext& context_;
};
