#pragma once
// The markup editor feature: opens the one editor at a time on the last capture or on
// a file the user picks, and reports its Done. Main thread.
#include "core/CommandTable.h"

#include <QObject>
#include <QPointer>
#include <QString>

class MarkupEditorWindow;
struct FeatureContext;

class MarkupEditorController : public QObject {
    Q_OBJECT
  public:
    // The edited copy becomes the last capture (it is not put into the history); alerts
    // and panels are the platform's. The open editor is reported to the screen activity.
    explicit MarkupEditorController(FeatureContext& context, QObject* parent = nullptr);
    // An open editor goes with its feature, unsaved.
    ~MarkupEditorController() override;

    // "Edit Last Capture…" (E): the editor on the last capture when its file is there.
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
    // A modal warning alert, when the platform has alerts.
    void warn(const QString& message, const QString& informative);

    FeatureContext& context_;
    QPointer<MarkupEditorWindow> markupEditor_;
};
