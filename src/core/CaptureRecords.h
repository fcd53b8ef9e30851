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

#include "platform/TextIndexStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class RecordsNotices;
class Settings;
class TextRecognitionPool;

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

// The file, in the database's folder or else beside the settings file, where an index
// taken out of the settings waits until it is in the database: the same JSON text.
inline constexpr const char* WAITING_TEXT_INDEX_FILE = "ocrTextIndex.json";

// Whether a folder with `available` bytes free has room for the database to take in a
// waiting index of `fileBytes`: the database keeps each text with its folded form and
// two indexes of it.
bool hasRoomToMove(qint64 available, qint64 fileBytes);

// The index as the features read it: the store, and beside it the entries of an earlier
// index still waiting to be stored (the disk too full to take them), so that a search
// finds them meanwhile. A path the store has is answered by the store. Writes go to the
// store. Callable from any thread.
class TextIndexWithWaiting final : public TextIndexStore {
  public:
    explicit TextIndexWithWaiting(TextIndexStore& stored);
    ~TextIndexWithWaiting() override;

    // Replaces the waiting entries.
    void setWaiting(const QMap<QString, QString>& texts);

    void setText(const QString& path, const QString& text) override;
    void addTexts(const QMap<QString, QString>& texts) override;
    void addMissingTexts(const QMap<QString, QString>& texts, std::function<void(bool stored)> done) override;
    bool addTextsNow(const QMap<QString, QString>& texts) override;
    bool isEmpty() override;
    QMap<QString, QString> texts() override;
    void pathsContaining(const QString& foldedQuery,
                         const std::function<bool(const QStringList& paths)>& chunk) override;
    QHash<QString, QString> textsOf(const QStringList& paths) override;
    bool inMemory() override;
    QString folded(const QString& text) override;
    void prepareToClose() override;
    void setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) override;

  private:
    struct Waiting;
    std::shared_ptr<const Waiting> waiting();

    TextIndexStore& stored_;
    std::mutex mutex_;
    std::shared_ptr<const Waiting> waiting_;
};

// Moves a text index kept in the settings by earlier versions into `index` (an entry
// already in `index` stays as it is), off the main thread.
//
// First the settings lose it in one write: its text is written whole to a file of its
// own (WAITING_TEXT_INDEX_FILE, private, synced) in `dataFolder` when the index is on
// disk, else beside the settings file, and only then is the key removed, on the main
// thread while `owner` (which owns `settings`) lives, or when the move goes. Until then
// the settings hold their writes (Settings::holdWrites), so that none rewrites the old
// value whole, while the file keeps it should the app die. Should no such file be
// writable, the key stays. The entries are then stored batch by batch, each batch once
// the one before is stored, and the file goes once they all are in a database on disk:
// an index kept in memory takes them for the run and the file stays for the next start.
// When the disk has too little room (told through `tell`), or a batch fails, the entries
// wait in `waiting` for the run and the next start tries again. A value that is other
// JSON than a dictionary stays in the settings. A waiting file found damaged (or a value
// that is no JSON, once it has left the settings as its file) is kept under a name of
// its own, the entries that still read take its place, and `tell` hears of it.
class TextIndexMove {
  public:
    // The bytes free to the user in a folder; none when that cannot be told.
    using FreeBytes = std::function<std::optional<qint64>(const QString& folder)>;

    // Starts the move, if there is an index to move. Main thread. `settings` outlives
    // the move; `tell` is called on the move's thread. `freeBytes` stands in for the
    // file system's count (tests).
    TextIndexMove(Settings& settings, TextIndexStore& index, TextIndexWithWaiting& waiting,
                  const QString& dataFolder, QObject* owner, std::function<void(const QString&)> tell = {},
                  FreeBytes freeBytes = {});
    // Stops before the next batch and waits for the one being stored.
    ~TextIndexMove();
    TextIndexMove(const TextIndexMove&) = delete;
    TextIndexMove& operator=(const TextIndexMove&) = delete;

    // Waits until the move has ended: all stored, failed or nothing to move. The
    // settings lose the index later, on the main thread.
    void waitForDone();

  private:
    // The settings' writes held until the old value has left them, ended once.
    struct Hold {
        explicit Hold(Settings& held)
            : settings(held) {}
        void release(); // main thread
        Settings& settings;
        std::atomic<bool> released = false;
        // Its text is safe in a file of its own, or in the database.
        std::atomic<bool> leaving = false;
        // Taken out of the settings: never twice, for a later start may store it again.
        std::atomic<bool> gone = false;
    };
    std::shared_ptr<Hold> hold_;
    std::atomic<bool> stopping_ = false;
    QThreadPool worker_;
};

// What the move tells of an earlier index: one found damaged, of which `kept` entries
// still read, kept at `setAside`; one that waits for room on the disk, in `waitingIn`.
QString earlierTextIndexDamagedMessage(qsizetype kept, const QString& setAside);
QString earlierTextIndexWaitsMessage(const QString& waitingIn);

// What the status flash says of trouble with the text index.
QString textIndexTroubleMessage(const TextIndexTrouble& trouble);

// Has `index` tell its trouble through `flash`, on the main thread, as long as `owner`
// lives; and so the records made over `index` (or handing it out) what their move has
// to tell, also what it met before this call. Main thread.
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
    // `dataFolder` holds the index's database; none: an index left in the settings waits
    // beside the settings file.
    CaptureRecords(Settings& settings, TextIndexStore& index, TextRecognitionPool* pool, QObject* owner,
                   const QString& dataFolder = {});
    ~CaptureRecords();

    std::vector<CaptureRecord> history() const { return captureHistory(settings_); }
    // The index with the entries still waiting to be stored.
    TextIndexStore& textIndex() const { return *index_; }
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
    TextIndexStore& stored_;
    std::unique_ptr<TextIndexWithWaiting> index_;
    TextRecognitionPool* pool_;
    QPointer<QObject> owner_;
    // What the move tells, for flashTextIndexTrouble on either index to hear.
    std::shared_ptr<RecordsNotices> notices_;
    std::unique_ptr<TextIndexMove> move_;
};
