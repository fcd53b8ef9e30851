#pragma once
// What the capture library and the composite exports take from the rest of the
// application, as plain callbacks: the controller fills them from its own services.
// Every callback is called on the main thread only.
#include "style/StyleConfig.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;
class TextIndexStore;

// One capture-history record as the library reads it: a file path and, when the record
// carries one, the moment it was recorded in seconds since 1970.
struct HistoryItem {
    QString path;
    std::optional<double> date;

    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// What a save panel is asked: its title, the folder it opens in and the name it offers.
// A folder request wants a new folder's path; a file request wants a PNG path.
struct SavePanelRequest {
    QString title;
    QString startFolder;
    QString name;
    bool isFolder = false;
};

// Recognises the text of the image file at `path` off the main thread, then calls
// `done` on the main thread with its lines joined by line feeds (empty when the file
// cannot be read or shows no text); not at all when `context` is gone by then.
using RecognizeFileText =
    std::function<void(const QString& path, QObject* context, std::function<void(const QString& text)> done)>;

struct LibraryServices {
    // The bar's one-line status message.
    std::function<void(const QString&)> flash;

    // Settings: the folder outputs go to, whether to ask with a save panel.
    std::function<QString()> lastSaveDirectory;
    std::function<void(const QString&)> setLastSaveDirectory;
    std::function<bool()> askWhereToSave;
    // Runs a modal save panel; the chosen path, none when dismissed.
    std::function<std::optional<QString>(const SavePanelRequest&)> savePanel;
    // Makes the frame window key and brings it to the front.
    std::function<void()> frameToFront;
    // Brings the style controls in line with the live style and re-fits the frame
    // window, in that order; rewrites the status line.
    std::function<void()> refitFrame;
    // Shows a file or folder selected in the file browser.
    std::function<void(const QString& path)> revealInFolder;
    // Opens a saved image in the capture preview.
    std::function<void(const QString& path)> openFileInPreview;
    // Gives a new window the application menu's keys.
    std::function<void(QWidget*)> installMenuKeys;

    // A copy of the live style; nothing here ever changes the live one.
    std::function<StyleConfig()> style;
    // The raw source of the last capture, when there is one.
    std::function<std::optional<QString>()> lastSourceURL;
    std::function<void(const QString& path)> setLastOutputURL;

    // The capture history (newest first) and the text index (path -> text).
    std::function<std::vector<HistoryItem>()> captureHistory;
    std::function<void(const std::vector<HistoryItem>&)> setCaptureHistory;
    std::function<void(const QString& path)> recordHistory;
    // Outlives the services.
    TextIndexStore* ocrTextIndex = nullptr;
    RecognizeFileText recognizeFileText;

    // The clock of date stamps and labels; the current time when unset.
    std::function<QDateTime()> now;
};
