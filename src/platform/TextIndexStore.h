#pragma once
// The text index: a saved image's path -> the text recognised in it, its lines joined by
// line feeds. No entry holds empty text. The store keeps each text's folded form (case
// and accents taken off by the folding function it was made with) beside it, so that a
// query is answered without folding every text again.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Something that keeps the index from being used as it should, for the user to hear of.
struct TextIndexTrouble {
    enum Kind {
        // The database could not be used (damaged, not a database); it was renamed to
        // `file`, where its earlier text stays, and a fresh one started, into which the
        // entries that still read are copied.
        setAside,
        // `file` (the folder, the database or one of its journal files) is not the
        // user's own or is reached through a link: the index is kept in memory.
        notOurs,
        // No database could be opened or made at `file`: the index is kept in memory.
        cannotOpen,
        // `file` (the database, or the folder where there is none yet) may only be read:
        // its entries are searched, and new ones kept with them in memory.
        readOnly,
        // Writes fail for lack of room (`file` is the database).
        diskFull,
        // Writes fail otherwise, an input/output error say (`file` is the database).
        cannotWrite,
    };
    Kind kind = setAside;
    QString file;

    friend bool operator==(const TextIndexTrouble&, const TextIndexTrouble&) = default;
};

class TextIndexStore {
  public:
    virtual ~TextIndexStore() = default;

    // Writes. Each is applied whole, one after another in the order of the calls, off the
    // calling thread; a read made after the call sees it. Callable from any thread.
    //
    // Sets the text of `path`, replacing what was there; empty text removes its entry.
    virtual void setText(const QString& path, const QString& text) = 0;
    // Sets the text of every path in `texts` (empty texts are skipped) in one go; removes
    // nothing.
    virtual void addTexts(const QMap<QString, QString>& texts) = 0;
    // Sets the text of every path in `texts` that has no entry yet, in one go; then calls
    // `done` on the store's thread with whether they are stored.
    virtual void addMissingTexts(const QMap<QString, QString>& texts,
                                 std::function<void(bool stored)> done) = 0;
    // addTexts, done before returning; whether the texts are stored.
    virtual bool addTextsNow(const QMap<QString, QString>& texts) = 0;

    // Reads.
    virtual bool isEmpty() = 0;
    virtual QMap<QString, QString> texts() = 0;
    // The paths of the entries whose folded text or folded file name (the path's last
    // component) contains `foldedQuery`, every path when it is empty; the most recently
    // added first, handed to `chunk` a few at a time so that a caller can show the first
    // before the last is found. Reading stops when `chunk` returns false. While many rows
    // are read without a path found, `chunk` is also handed no paths every few hundred
    // rows, so that a read no longer wanted stops soon. Only the paths are read.
    virtual void pathsContaining(const QString& foldedQuery,
                                 const std::function<bool(const QStringList& paths)>& chunk) = 0;
    // The texts of those of `paths` that have an entry.
    virtual QHash<QString, QString> textsOf(const QStringList& paths) = 0;

    // Whether what is stored is lost when the store goes: kept in memory only, its file
    // refused or impossible to open.
    virtual bool inMemory() { return false; }
    // `text` folded as the store folds what it keeps, to be compared with folded queries.
    virtual QString folded(const QString& text) { return text; }
    // The application quits: the store's long work under way (a check at open, rows
    // copied back from a damaged file, a background batch) is cut short, to go on at the
    // next start, so that a read waiting for it answers at once. Reads and writes still
    // work. Callable from any thread.
    virtual void prepareToClose() {}

    // Health. `handler` hears of the first trouble of each kind in the store's life, on
    // any thread, those met before it was set included (at once, on the calling thread).
    // A store that never meets trouble keeps this default.
    virtual void setTroubleHandler(std::function<void(const TextIndexTrouble&)> handler) { (void)handler; }
};
