/*
 * Implements the desktop side of the platform: Qt dialogs behind Panels, URL opening and window
 * placement behind Desktop, and a function that assembles both with the other services into one
 * Platform value. Each panel method builds its dialog on the stack, configures it, runs it modally
 * with exec() and turns the outcome into a plain value, so no dialog outlives its call. A
 * cancelled file panel gives an empty list or no value. The assembly sets memory behaviour first
 * and then fills the fields, with the text recognizer made before the pool built from it.
 */
#include "platform/SystemPlatform.h"
#include "platform/Desktop.h"
#include "platform/FileBrowser.h"
#include "platform/GlobalHotKey.h"
#include "platform/Memory.h"
#include "platform/OpenCvFaceDetector.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/SqliteTextIndex.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// The floating frame stays above other windows, so a panel or alert of ours must too, or
// the frame covers it. Only Qt's own panels take the hint (a desktop's native one does
// not), so those are used.
void standAboveFrame(QDialog& panel) {
    // Callers do this right after construction, because Qt wants the native-dialog option settled
    // before a file panel's other properties are changed. A message box fails the cast and gets
    // only the window flag and the placement.
    if (auto* files = qobject_cast<QFileDialog*>(&panel)) files->setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowFlag(Qt::WindowStaysOnTopHint);
    keepWithinScreen(&panel);
}

class SystemPanels : public Panels {
    // Shared by the one-file and several-file panels, which differ only in `mode`; an empty list
    // means the user cancelled.
    static QStringList runOpenPanel(const QString& title, const QString& confirmButton,
                                    const QString& nameFilter, QFileDialog::FileMode mode) {
        QFileDialog panel(nullptr, title);
        standAboveFrame(panel);
        panel.setFileMode(mode);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        panel.setNameFilter(nameFilter);
        panel.setLabelText(QFileDialog::Accept, confirmButton);
        if (panel.exec() != QDialog::Accepted) return {};
        return panel.selectedFiles();
    }

  public:
    QStringList chooseFiles(const QString& title, const QString& confirmButton,
                            const QString& nameFilter) override {
        return runOpenPanel(title, confirmButton, nameFilter, QFileDialog::ExistingFiles);
    }

    std::optional<QString> chooseFile(const QString& title, const QString& confirmButton,
                                      const QString& nameFilter) override {
        const QStringList chosen = runOpenPanel(title, confirmButton, nameFilter, QFileDialog::ExistingFile);
        // Cancelling arrives here as an empty list. An empty first path is treated the same way,
        // so a returned value is a non-empty path.
        if (chosen.isEmpty() || chosen.constFirst().isEmpty()) return std::nullopt;
        return chosen.constFirst();
    }

    std::optional<QString> chooseFolder(const QString& title, const QString& confirmButton) override {
        QFileDialog panel(nullptr, title);
        standAboveFrame(panel);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        panel.setLabelText(QFileDialog::Accept, confirmButton);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
        // The path is copied into the optional before the temporary list it comes from is
        // destroyed.
        return panel.selectedFiles().constFirst();
    }

    std::optional<QString> chooseSaveFile(const QString& title, const QString& folder,
                                          const QString& fileName) override {
        QFileDialog panel(nullptr, title, folder);
        standAboveFrame(panel);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setNameFilter(QStringLiteral("PNG image (*.png)"));
        // Added only when the typed name has no suffix: "holiday" comes back as "holiday.png",
        // while "holiday.jpg" stays as typed.
        panel.setDefaultSuffix(QStringLiteral("png"));
        panel.selectFile(fileName);
        if (panel.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = panel.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
        return chosen.first();
    }

    std::optional<QString> chooseNewFolder(const QString& title, const QString& folder,
                                           const QString& name) override {
        QFileDialog panel(nullptr, title, folder);
        standAboveFrame(panel);
        // A save panel, because the folder need not exist yet and a directory panel chooses among
        // existing ones. Only the path is returned; nothing is created here.
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.selectFile(name);
        if (panel.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = panel.selectedFiles();
        if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
        return chosen.first();
    }

    // Returns the position in `buttons` of the one clicked. With {"Delete", "Cancel"}, Cancel
    // gives 1, and so does Escape, since Qt takes a sole reject button as the escape button. With
    // an empty list Qt supplies its own OK, which is not in `added`, so the result is -1.
    int alert(const QString& title, const QString& text, const QStringList& buttons) override {
        // The application's name goes in the title bar; `title` is the box's main text, with
        // `text` below it.
        QMessageBox alert(QMessageBox::Information, QCoreApplication::applicationName(), title);
        alert.setInformativeText(text);
        standAboveFrame(alert);
        QList<QAbstractButton*> added;
        // `added` is empty only for the first button, which therefore gets the accept role and
        // becomes the default below.
        for (const QString& button : buttons)
            added.append(
                alert.addButton(button, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
        if (!added.isEmpty()) alert.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
        alert.exec();
        return int(added.indexOf(alert.clickedButton()));
    }

    void warning(const QString& title, const QString& text) override {
        QMessageBox alert(QMessageBox::Warning, QCoreApplication::applicationName(), title, QMessageBox::Ok);
        alert.setInformativeText(text);
        standAboveFrame(alert);
        alert.exec();
    }
};

class SystemDesktop : public Desktop {
  public:
    // True means the desktop accepted the request, not that the target was loaded.
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    void reveal(const QString& path, std::function<void()> openFailed) override {
        revealInFileBrowser(path, std::move(openFailed));
    }
    void joinAllDesktops(QWidget* window) override { setOnAllDesktops(window); }
};

} // namespace

std::unique_ptr<Panels> createSystemPanels() {
    return std::make_unique<SystemPanels>();
}

std::unique_ptr<Desktop> createSystemDesktop() {
    return std::make_unique<SystemDesktop>();
}

// Call it once the QCoreApplication exists: without one, Qt gives an empty application folder.
Platform Platform::system() {
    // Before the pools start their threads.
    returnFreedMemoryPromptly();
    Platform platform;
    platform.settings = std::make_unique<Settings>();
    platform.hotKey = createGlobalHotKey();
    platform.panels = createSystemPanels();
    platform.desktop = createSystemDesktop();
    platform.screenshotFolders = ScreenshotWatcher::defaultFolders();
    platform.applicationDirPath = QCoreApplication::applicationDirPath();
    platform.picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    platform.textIndexPath = SqliteTextIndex::standardPath();
    // The leading :: is needed: inside this member function the bare name would find the Platform
    // field being assigned, not the global function.
    platform.releaseFreedMemory = ::releaseFreedMemory;
    platform.screenGrabber = std::make_unique<ToolScreenGrabber>();
    platform.screenAccess = createScreenAccess();
    platform.windowList = createWindowList();
    platform.sound = createSound();
    platform.textRecognizer = std::make_unique<TesseractTextRecognizer>();
    // Dereferences the recognizer, so it must already be set. That object is on the heap and keeps
    // its address when the Platform is moved to the caller.
    platform.textRecognitionPool = std::make_unique<TextRecognitionPool>(*platform.textRecognizer);
    platform.faceDetector = std::make_unique<OpenCvFaceDetector>();
    return platform;
}
