#pragma once
// The preview window: the pending mockup, Discard and Save, and for a restylable preview
// a row of three style pop-ups. It only lays out and forwards; the controller fills the
// pop-ups, connects every control and decides what a close means.
#include "capture/PreviewLayout.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

class QComboBox;
class QPushButton;
class QShortcut;

// Shows one image scaled proportionally to fit the view, up or down, centred.
class PreviewImageView : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    // A titled, closable window of `layout.contentSize` that is neither resizable nor
    // minimizable, above the floating frame window. The pop-ups exist only when
    // `restylable`; they start empty.
    PreviewWindow(const PreviewLayout& layout, bool restylable);

    PreviewImageView* imageView() const { return imageView_; }
    QComboBox* canvasPopup() const { return canvasPopup_; }
    QComboBox* backdropPopup() const { return backdropPopup_; }
    QComboBox* framePopup() const { return framePopup_; }
    QPushButton* discardButton() const { return discardButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    // Return, for Save…; its repeats do not count. The controller connects it.
    QShortcut* saveKey() const { return saveKey_; }

    // Whether the image now shown was put on the clipboard: a capture with auto-copy
    // on, or a restyle since. Save and Discard say "copied" only then.
    bool imageOnClipboard() const { return imageOnClipboard_; }
    void setImageOnClipboard(bool on) { imageOnClipboard_ = on; }

  signals:
    // The window is closing by its close button or by close(); not for hide().
    void closing(PreviewWindow* window);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    PreviewImageView* imageView_ = nullptr;
    QComboBox* canvasPopup_ = nullptr;
    QComboBox* backdropPopup_ = nullptr;
    QComboBox* framePopup_ = nullptr;
    QPushButton* discardButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QShortcut* saveKey_ = nullptr;
    bool imageOnClipboard_ = false;
};
