#pragma once
// The markup editor feature: opens the one editor at a time on the last capture or on
// a file the user picks, and reports its Done. Main thread.
#include "core/CommandTable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class MarkupEditorWindow;
class QWidget;
struct FeatureContext;

// What the editor needs of the application.
struct MarkupEditorServices {
    // The status flash.
    std::function<void(const QString& message)> flash;
    // A written edited copy becomes the last capture.
    std::function<void(const QString& path)> lastCaptureChanged;
    // A modal warning alert: message text and informative text.
    std::function<void(const QString& message, const QString& informative)> showWarning;
    // A modal open panel for one image file; none when cancelled. runOpenImagePanel by
    // default.
    std::function<std::optional<QString>()> chooseImageFile;
    // A modal save panel for a PNG starting at a suggested path; none when cancelled.
    // runEditedImageSavePanel by default.
    std::function<std::optional<QString>(const QString& suggestedPath)> chooseSavePath;
    // Gives a new window the application menu's keys; may be empty.
    std::function<void(QWidget* window)> installMenuKeys;
    // The picture "Edit Last Capture…" opens (lastOutputURL); may be empty.
    std::function<std::optional<QString>()> lastCapture;
};

// The editor's services from the controller's: the edited copy becomes lastOutputURL
// (it is not put into the history), alerts are the platform's warnings.
MarkupEditorServices markupEditorServices(FeatureContext& context);

// The open panel of "Open Image in Editor…": one PNG, JPEG or HEIC file.
std::optional<QString> runOpenImagePanel();

class MarkupEditorController : public QObject {
    Q_OBJECT
  public:
    explicit MarkupEditorController(MarkupEditorServices services, QObject* parent = nullptr);
    explicit MarkupEditorController(FeatureContext& context, QObject* parent = nullptr);
    // An open editor goes with its feature, unsaved.
    ~MarkupEditorController() override;

    // "Edit Last Capture…" (E): the editor on `lastCapture` when a file is there.
    void editLastCapture(const std::optional<QString>& lastCapture);
    // The same on the services' last capture.
    void editLastCapture();
    // "Open Image in Editor…": the editor on the file the open panel gives.
    void openImageInEditor();
    // The editor on `path`; with one open already, that one comes forward instead.
    void openMarkupEditor(const QString& path);

    // The open editor; null while none is open.
    MarkupEditorWindow* markupEditor() const;

    // Puts "Edit Last Capture…" and "Open Image in Editor…" into the menu's table.
    void registerCommands(CommandTable& table);

  private:
    MarkupEditorServices services_;
    QPointer<MarkupEditorWindow> markupEditor_;
};
