#pragma once
// One markup editor: its window with the control row, the canvas, Undo, Cancel and
// Done, on one picture decoded once. Done flattens the shapes into "<name>-edited.png"
// beside the picture and copies it; a failed write keeps the editor open and offers
// another place. Main thread.
#include "tools/markup/MarkupModel.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class MarkupCanvasView;
class Panels;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The editor window's content size: 900 x 700 points where `room` (the most content its
// screen can show) holds it, else as much as it holds, the canvas giving way below the
// control rows and the text field in them, down to the least that keeps every control
// whole. An empty room holds anything.
QSize markupEditorSize(const QSize& room);

class MarkupEditorWindow : public QWidget {
    Q_OBJECT
  public:
    // The editor for the picture at `path`, or none when it cannot be read as an image.
    // The window deletes itself when closed. A failed Done warns and offers another place
    // on `panels`, which outlive the window; without panels it only keeps the editor open.
    static MarkupEditorWindow* open(const QString& path, Panels* panels);

    // In front as the active window.
    void showEditor();

    // The tool's one-line help.
    static QString hint(MarkupTool tool);

    const QString& sourcePath() const { return sourcePath_; }
    const QString& outputPath() const { return outputPath_; }
    MarkupCanvasView* canvas() const { return canvas_; }
    QComboBox* toolPopup() const { return toolPopup_; }
    QComboBox* colorPopup() const { return colorPopup_; }
    QComboBox* fontPopup() const { return fontPopup_; }
    QComboBox* sizePopup() const { return sizePopup_; }
    QLineEdit* textField() const { return textField_; }
    QLabel* hintLabel() const { return hintLabel_; }

    void toolChanged();
    void colorChanged();
    void fontChanged();
    void sizeChanged();
    void textDidChange();
    void undoShape();
    void cancelEditing();
    void doneEditing();

  signals:
    // After a successful Done with the written file and whether it is on the clipboard,
    // before the window closes.
    void saved(const QString& written, bool copied);
    // The window is about to close, whatever closes it.
    void closing();

  protected:
    // Watches the pop-up lists, whose Return is theirs while they are open.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    MarkupEditorWindow(const QString& path, const QImage& picture, Panels* panels);
    void refreshHint();
    // Writes the flattened copy to `path` and returns its pixels; a null image when it
    // cannot be made or written.
    QImage flattenAndSave(const QString& path) const;

    QString sourcePath_;
    QString outputPath_;
    // The one decoded picture: shown, flattened and pixelated alike.
    QImage sourceImage_;
    Panels* panels_;
    MarkupCanvasView* canvas_ = nullptr;
    QComboBox* toolPopup_ = nullptr;
    QComboBox* colorPopup_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QComboBox* fontPopup_ = nullptr;
    QComboBox* sizePopup_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    bool closing_ = false;
};
