#pragma once
// What one feature must know of another's use of the screen: a grab waiting for the frame
// to leave it, a selection window over it, a preview or the markup editor open, a
// recording or Scene Snap watching the phone's screen area, our own pop-ups over it. Each
// is reported by the feature that owns it and only read by the others. A reported window
// counts until it is deleted. Main thread, except for the pop-ups (OwnPopups.h).
#include "core/OwnPopups.h"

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

    // A recording runs: the frame's size and place are locked.
    bool recording() const { return recording_; }
    void setRecording(bool on) { recording_ = on; }
    // Scene Snap watches the phone's screen area.
    bool sceneWatching() const { return sceneWatching_; }
    void setSceneWatching(bool on) { sceneWatching_ = on; }

    // Our menus, pop-up lists and tool tips on the screen: the shell reports them, grabs
    // of the screen area leave out what they would show.
    OwnPopups& ownPopups() { return ownPopups_; }
    const OwnPopups& ownPopups() const { return ownPopups_; }

  private:
    static bool isOpen(const QPointer<QWidget>& window) { return !window.isNull(); }

    bool grabPending_ = false;
    bool recording_ = false;
    bool sceneWatching_ = false;
    QPointer<QWidget> selectionWindow_;
    QPointer<QWidget> previewWindow_;
    QPointer<QWidget> editorWindow_;
    OwnPopups ownPopups_;
};
