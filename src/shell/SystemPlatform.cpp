/*
 * Assembles the Platform that drives the real desktop: it fills the struct's members with Qt
 * calls, local dialog functions and objects made by factories elsewhere. The dialogs are modal and
 * built on the stack, so each call blocks until the user answers and leaves no window behind. They
 * have no parent widget, so callers need not supply one. Callers get the outcome as a plain value:
 * a list, an optional or an index.
 */
#include "platform/FileBrowser.h"
#include "platform/GlobalHotKey.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "platform/WindowPlacement.h"
#include "shell/Platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Cancelling gives an empty list, so callers need no separate flag for it.
QStringList chooseFilesInPanel(const QString& title, const QString& confirmButton,
                               const QString& nameFilter) {
    QFileDialog panel(nullptr, title);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setNameFilter(nameFilter);
    panel.setLabelText(QFileDialog::Accept, confirmButton);
    if (panel.exec() != QDialog::Accepted) return {};
    return panel.selectedFiles();
}

std::optional<QString> chooseFolderInPanel(const QString& title, const QString& confirmButton) {
    QFileDialog panel(nullptr, title);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, confirmButton);
    // The emptiness check also guards constFirst() below, which must not be called on an empty
    // list.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    return panel.selectedFiles().constFirst();
}

// Returns the position in `buttons` of the one clicked. With an empty list Qt supplies its own OK
// button, which is not in `added`, so the result is -1.
int runAlertWithButtons(const QString& title, const QString& text, const QStringList& buttons) {
    QMessageBox alert(QMessageBox::Information, QCoreApplication::applicationName(), title);
    alert.setInformativeText(text);
    QList<QAbstractButton*> added;
    // The first label accepts and the others reject. With two labels the second is the sole reject
    // button, so Qt ties Escape to it and the result is 1.
    for (const QString& button : buttons)
        added.append(
            alert.addButton(button, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!added.isEmpty()) alert.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
    alert.exec();
    return int(added.indexOf(alert.clickedButton()));
}

} // namespace

// Needs a living QApplication, since applicationDirPath() depends on it.
Platform Platform::system() {
    Platform platform;
    platform.settings = std::make_unique<Settings>();
    platform.hotKey = createGlobalHotKey();
    platform.joinAllDesktops = [](QWidget* window) { setOnAllDesktops(window); };
    platform.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    platform.revealInFolder = revealInFileBrowser;
    platform.chooseFiles = chooseFilesInPanel;
    platform.chooseFolder = chooseFolderInPanel;
    platform.alertWithButtons = runAlertWithButtons;
    platform.screenshotFolders = ScreenshotWatcher::defaultFolders();
    platform.applicationDirPath = QCoreApplication::applicationDirPath();
    platform.picturesPath = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    platform.screenGrabber = std::make_unique<ToolScreenGrabber>();
    platform.screenAccess = createScreenAccess();
    platform.windowList = createWindowList();
    platform.sound = createSound();
    platform.textRecognizer = std::make_unique<TesseractTextRecognizer>();
    // The recognizer must be made before this line dereferences it. It lives on the heap, so
    // moving the Platform keeps its address.
    platform.textRecognitionPool = std::make_unique<TextRecognitionPool>(*platform.textRecognizer);
    platform.showWarning = [](const QString& title, const QString& text) {
        QMessageBox alert(QMessageBox::Warning, QCoreApplication::applicationName(), title, QMessageBox::Ok);
        alert.setInformativeText(text);
        alert.exec();
    };
    return platform;
}
