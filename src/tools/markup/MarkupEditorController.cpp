#include "tools/markup/MarkupEditorController.h"

#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "tools/markup/MarkupEditorWindow.h"
#include "tools/markup/MarkupSave.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString OPEN_IMAGE_FILTER =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.PNG *.JPG *.JPEG *.HEIC *.HEIF)");

} // namespace

std::optional<QString> runOpenImagePanel() {
    QFileDialog panel(nullptr, QStringLiteral("Open Image in Editor"));
    panel.setOptions(QFileDialog::DontUseNativeDialog);
    panel.setWindowFlag(Qt::WindowStaysOnTopHint); // above the floating frame
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(OPEN_IMAGE_FILTER);
    if (panel.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

MarkupEditorServices markupEditorServices(FeatureContext& context) {
    MarkupEditorServices services;
    services.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    LastCapture& lastCapture = context.lastCapture;
    services.lastCaptureChanged = [&lastCapture](const QString& path) { lastCapture.lastOutputURL = path; };
    services.lastCapture = [&lastCapture] { return lastCapture.lastOutputURL; };
    Platform& platform = context.platform;
    services.showWarning = [&platform](const QString& message, const QString& informative) {
        if (platform.panels) platform.panels->warning(message, informative);
    };
    services.chooseImageFile = [&platform]() -> std::optional<QString> {
        if (!platform.panels) return std::nullopt;
        return platform.panels->chooseFile(QStringLiteral("Open Image in Editor"), QStringLiteral("Open"),
                                           OPEN_IMAGE_FILTER);
    };
    services.chooseSavePath = [&platform](const QString& suggestedPath) -> std::optional<QString> {
        if (!platform.panels) return std::nullopt;
        const QFileInfo suggested(suggestedPath);
        return platform.panels->chooseSaveFile(QStringLiteral("Save Edited Image"), suggested.absolutePath(),
                                               suggested.fileName());
    };
    services.installMenuKeys = [&keys = context.menuKeys](QWidget* window) { keys.installMenuKeys(window); };
    return services;
}

MarkupEditorController::MarkupEditorController(FeatureContext& context, QObject* parent)
    : MarkupEditorController(markupEditorServices(context), parent) {}

MarkupEditorController::MarkupEditorController(MarkupEditorServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {
    if (!services_.chooseImageFile) services_.chooseImageFile = runOpenImagePanel;
    if (!services_.chooseSavePath) services_.chooseSavePath = runEditedImageSavePanel;
}

MarkupEditorController::~MarkupEditorController() {
    delete markupEditor_.data();
}

MarkupEditorWindow* MarkupEditorController::markupEditor() const {
    return markupEditor_;
}

void MarkupEditorController::editLastCapture(const std::optional<QString>& lastCapture) {
    if (!lastCapture || !QFileInfo::exists(*lastCapture)) {
        if (services_.flash) services_.flash(NO_CAPTURE_TO_EDIT_MESSAGE);
        return;
    }
    openMarkupEditor(*lastCapture);
}

void MarkupEditorController::editLastCapture() {
    editLastCapture(services_.lastCapture ? services_.lastCapture() : std::nullopt);
}

void MarkupEditorController::registerCommands(CommandTable& table) {
    table.add(MenuRow::editLastCapture, {.title = QStringLiteral("Edit Last Capture…"),
                                         .key = QKeySequence(Qt::Key_E),
                                         .handler = [this](QAction*) { editLastCapture(); }});
    table.add(MenuRow::openImageInEditor, {.title = QStringLiteral("Open Image in Editor…"),
                                           .handler = [this](QAction*) { openImageInEditor(); }});
}

void MarkupEditorController::openImageInEditor() {
    if (const std::optional<QString> chosen = services_.chooseImageFile()) openMarkupEditor(*chosen);
}

void MarkupEditorController::openMarkupEditor(const QString& path) {
    if (markupEditor_) {
        markupEditor_->showEditor();
        return;
    }
    MarkupEditorWindow* editor =
        MarkupEditorWindow::open(path, {services_.showWarning, services_.chooseSavePath});
    if (!editor) {
        if (services_.showWarning) services_.showWarning(OPEN_FAILED_TITLE, OPEN_FAILED_TEXT);
        return;
    }
    // The editor's window may outlive this feature by a turn of the event loop.
    editor->onSaved = [self = QPointer<MarkupEditorController>(this)](const QString& written, bool copied) {
        if (!self) return;
        if (self->services_.lastCaptureChanged) self->services_.lastCaptureChanged(written);
        if (self->services_.flash) self->services_.flash(editedSavedMessage(copied));
    };
    editor->onClosed = [self = QPointer<MarkupEditorController>(this)] {
        if (self) self->markupEditor_ = nullptr;
    };
    if (services_.installMenuKeys) services_.installMenuKeys(editor);
    markupEditor_ = editor;
    editor->showEditor();
}

#include "moc_MarkupEditorController.cpp"
