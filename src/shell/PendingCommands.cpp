// Commands that the shell wires up but that belong to features built elsewhere. Each
// feature replaces its definition here with its own.
#include "shell/AppDelegate.h"

// The capture preview (src/capture/) shows the mockup until it is saved or discarded.
void AppDelegate::showCapturePreview(const QImage&, const std::optional<QString>& sourceURL) {
    previewSourceURL = sourceURL;
}

// The capture preview (src/capture/) re-renders its pending image with the new style.
void AppDelegate::rerenderPreviewIfNeeded() {}

// The capture preview (src/capture/) sets its own pop-ups from the live style.
void AppDelegate::refreshPreviewPopups() {}
