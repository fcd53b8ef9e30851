#pragma once
// What one feature must know of another's use of the screen: a grab waiting for the frame
// to leave it, a selection window over it, a preview or the markup editor open. Each is
// reported by the feature that owns it and only read by the others. A reported window
// counts until it is deleted. Main thread.
#include <QPointer>
#include <QWidget>

class ScreenActivity {
  public:
    bool grabPending() const { return grabPending_; }
    void setGrabPending(bool pending) { grabPending_ = pending; }

    bool selectionWindowOpen() const { return isOpen(selectionWindow_); }
    void setSelectionWindow(QWidget* window) { selectionWindow_ = window; }

    // The capture preview or the markup editor is open: a watch of the screen waits.
    bool previewOrEditorOpen() const { return isOpen(previewWindow_) || isOpen(editorWindow_); }
    void setPreviewWindow(QWidget* window) { previewWindow_ = window; }
    void setEditorWindow(QWidget* window) { editorWindow_ = window; }

  private:
    static bool isOpen(const QPointer<QWidget>& window) { return !window.isNull(); }

    bool grabPending_ = false;
    QPointer<QWidget> selectionWindow_;
    QPointer<QWidget> previewWindow_;
    QPointer<QWidget> editorWindow_;
};
