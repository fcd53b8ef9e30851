#pragma once
// The two records of what Caselume has written: the capture history ("captureHistory"),
// kept in the settings store, where every read goes to the store and every write
// replaces the whole stored value (main thread only, like the store itself); and the
// text index, kept in a store of its own (TextIndexStore), one entry per path.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Settings;
class TextIndexStore;
class TextRecognitionPool;
struct TextIndexTrouble;

// One saved output: its file-system path and, when the record carries one, when it was
// recorded, in seconds since 1970-01-01 00:00:00 UTC.
struct CaptureRecord {
    QString path;
    std::optional<double> date;

    friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};

inline constexpr int CAPTURE_HISTORY_LIMIT = 50;

// Newest first: every stored record with a text "path", dated when its "date" is a
// number. Elements that are no record or have no text path are left out of the list
// (the rest of the history stands) but stay in the store.
std::vector<CaptureRecord> captureHistory(const Settings& settings);
// Replaces the stored history. An undated record is written as the store holds it under
// its path, with whatever it keeps under "date".
void setCaptureHistory(Settings& settings, const std::vector<CaptureRecord>& history);

// Records a file the caller has just written, at `date` (seconds since 1970): that path
// first, every older record of it gone (plain text equality, no link resolution), at most
// CAPTURE_HISTORY_LIMIT elements. All other stored elements stay as they are, also those
// the list above leaves out; they count toward the limit.
void recordHistory(Settings& settings, const QString& path, double date);

// The text index as earlier versions kept it, under "ocrTextIndex" in the settings:
// path -> the lines recognised in that image, joined by line feeds. Entries whose value
// is not text are dropped; the rest of the index stands. A value that is not a JSON
// dictionary reads as empty.
QMap<QString, QString> settingsTextIndex(const Settings& settings);

// Entries moved into the index in one write, so that reads are answered between two
// writes and no more than one batch is held at once, however large the index.
inline constexpr int TEXT_INDEX_MOVE_BATCH = 1000;

// Moves a text index kept in the settings into `index` (an entry already in `index`
// stays as it is), then removes it from the settings on the main thread, unless `owner`
// (which owns `settings`) is gone by then. The stored value is read whole and checked
// off the main thread, then its entries are stored batch by batch, each batch once the
// one before is stored. When a batch fails, or the value is no dictionary, the settings
// are left as they are, and the next start moves it again.
class TextIndexMove {
  public:
    // Starts the move, if the settings hold an index. Main thread.
    TextIndexMove(Settings& settings, TextIndexStore& index, QObject* owner);
    // Stops before the next batch and waits for the one being stored.
    ~TextIndexMove();
    TextIndexMove(const TextIndexMove&) = delete;
    TextIndexMove& operator=(const TextIndexMove&) = delete;

    // Waits until the move has ended: all stored, failed or nothing to move. The
    // settings lose the index later, on the main thread.
    void waitForDone();

  private:
    std::atomic<bool> stopping_ = false;
    QThreadPool worker_;
};

// What the status flash says of trouble with the text index.
QString textIndexTroubleMessage(const TextIndexTrouble& trouble);

// Has `index` tell its trouble through `flash`, on the main thread, as long as `owner`
// lives. Main thread.
void flashTextIndexTrouble(TextIndexStore& index, QObject* owner, std::function<void(const QString&)> flash);

// Stores the text recognised in the image at `path`, replacing the path's entry: the
// store applies the writes of one path in the order they are made, so the last reading
// wins and jobs finishing in any order keep each other's entries. Empty text removes
// the entry: an image without text has none. Returns whether text was stored.
bool storeCaptureText(TextIndexStore& index, const QString& path, const QString& text);

// Loads the image at `path` on the calling thread; when it cannot be loaded, calls
// `completion(false)` at once on this thread and leaves the index alone. Otherwise the
// text is recognised on `pool`, then stored on the main thread and `completion` runs
// there with whether text was found; when `context` (the controller, which owns
// `index`) is gone by then, nothing is stored or called. A recogniser that cannot
// run leaves the index alone (false). Callable from any thread, with a guard made on
// the main thread.
void indexCaptureText(TextIndexStore& index, TextRecognitionPool& pool, const QString& path,
                      const QPointer<QObject>& context, std::function<void(bool)> completion = {});

// The two records as the features use them: the controller's settings and text index,
// its text recognition and a guard on the controller, made on the main thread at
// construction, which also moves an index left in the settings into `index`.
class CaptureRecords {
  public:
    // `pool` may be null: nothing is then indexed. `owner` owns `settings` and `index`.
    CaptureRecords(Settings& settings, TextIndexStore& index, TextRecognitionPool* pool, QObject* owner);
    ~CaptureRecords();

    std::vector<CaptureRecord> history() const { return captureHistory(settings_); }
    TextIndexStore& textIndex() const { return index_; }
    // The whole index, path -> text.
    QMap<QString, QString> ocrTextIndex() const;
    // storeCaptureText above, on this index.
    bool storeCaptureText(const QString& path, const QString& text);
    // Puts a file the caller has just written at the front of the history, dated now.
    void recordHistory(const QString& path);
    // indexCaptureText above; `completion` gets false at once without recognition.
    // Callable from any thread.
    void indexCaptureText(const QString& path, std::function<void(bool)> completion = {});
    // Waits until an index found in the settings at construction is moved (or failed to).
    void waitForTextIndexMove() { move_->waitForDone(); }

  private:
    Settings& settings_;
    TextIndexStore& index_;
    TextRecognitionPool* pool_;
    QPointer<QObject> owner_;
    std::unique_ptr<TextIndexMove> move_;
};
