/*
 * Keeps at most one markup editor window open and ties it to the rest of the program. Both menu
 * commands end in openMarkupEditor(), which raises the open editor or builds a new one, connects
 * its signals and shows it. On Done the window emits saved, which replaces the last capture's
 * path, then closing, which frees the slot for the next editor.
 */
#include "tools/markup/MarkupEditorController.h"

#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/ScreenActivity.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "tools/markup/MarkupEditorWindow.h"
#include "tools/markup/MarkupSave.h"

#include <QFileInfo>

namespace {

// Both letter cases are listed because a file panel may match the patterns case-sensitively.
const QString OPEN_IMAGE_FILTER =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.PNG *.JPG *.JPEG *.HEIC *.HEIF)");

} // namespace

MarkupEditorController::MarkupEditorController(FeatureContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {}

MarkupEditorController::~MarkupEditorController() {
    // Null when no editor is open, and deleting null does nothing.
    delete markupEditor_.data();
}

MarkupEditorWindow* MarkupEditorController::markupEditor() const {
    return markupEditor_;
}

void MarkupEditorController::warn(const QString& message, const QString& informative) {
    if (context_.platform.panels) context_.platform.panels->warning(message, informative);
}

void MarkupEditorController::editLastCapture() {
    const std::optional<QString>& lastCapture = context_.lastCapture.lastOutputURL;
    // The remembered path can outlive its file, so the disk is checked at each call.
    if (!lastCapture || !QFileInfo::exists(*lastCapture)) {
        context_.frameWindow.flash(NO_CAPTURE_TO_EDIT_MESSAGE);
        return;
    }
    openMarkupEditor(*lastCapture);
}

void MarkupEditorController::registerCommands(CommandTable& table) {
    table.add(MenuRow::editLastCapture, {.title = QStringLiteral("Edit Last Capture…"),
                                         .key = QKeySequence(Qt::Key_E),
                                         .handler = [this](QAction*) { editLastCapture(); }});
    table.add(MenuRow::openImageInEditor, {.title = QStringLiteral("Open Image in Editor…"),
                                           .handler = [this](QAction*) { openImageInEditor(); }});
}

void MarkupEditorController::openImageInEditor() {
    Panels* panels = context_.platform.panels.get();
    if (!panels) return;
    const std::optional<QString> chosen =
        panels->chooseFile(QStringLiteral("Open Image in Editor"), QStringLiteral("Open"), OPEN_IMAGE_FILTER);
    // A cancelled panel gives no path, and nothing opens.
    if (chosen) openMarkupEditor(*chosen);
}

void MarkupEditorController::openMarkupEditor(const QString& path) {
    // `path` is dropped here, so the markup already drawn stays.
    if (markupEditor_) {
        markupEditor_->showEditor();
        return;
    }
    MarkupEditorWindow* editor = MarkupEditorWindow::open(path, context_.platform.panels.get());
    // Null when the file cannot be read as a picture.
    if (!editor) {
        warn(OPEN_FAILED_TITLE, OPEN_FAILED_TEXT);
        return;
    }
    // The editor's window may outlive this feature by a turn of the event loop: the
    // connections go with this object.
    connect(editor, &MarkupEditorWindow::saved, this, [this](const QString& written, bool copied) {
        // `written` can differ from the default output path: after a failed save the user may pick
        // another place.
        context_.lastCapture.lastOutputURL = written;
        context_.frameWindow.flash(editedSavedMessage(copied));
    });
    connect(editor, &MarkupEditorWindow::closing, this, [this] {
        // Cleared by hand because the window deletes itself only after closing; until then the
        // QPointer would still lead openMarkupEditor() to the closing window.
        markupEditor_ = nullptr;
        context_.activity.setEditorWindow(nullptr);
    });
    context_.menuKeys.installMenuKeys(editor);
    markupEditor_ = editor;
    context_.activity.setEditorWindow(editor);
    editor->showEditor();
}

#include "moc_MarkupEditorController.cpp"
