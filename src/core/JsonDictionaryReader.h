#pragma once
// Reads, in place, the JSON text of a dictionary from text to text: the text index as
// earlier versions kept it, in the settings or in the file it waits in. That text comes
// from outside and may be damaged (cut short, bytes flipped or zeroed, spans copied over
// it), so the reader ends on any text: every loop moves forward through the text and
// stops at its end, containers are followed no deeper than DEEPEST, and no stretch is
// read more than a few times over however the damage falls.
//
// An index of 100,000 entries is a hundred megabytes of text: a document of it, a map of
// it and their folded copies together would take gigabytes, so it is checked whole first
// and then read entry by entry.
#include <QString>
#include <QStringView>

class JsonDictionaryReader {
  public:
    // Containers nested deeper than this make the text unreadable where they stand.
    static constexpr int DEEPEST = 1024;

    enum class Text {
        // Checked by isDictionary: its values that are not text are passed over whole.
        sound,
        // Found no dictionary: a value that is not text counts as damage, for what looks
        // like one may be text from further on, taken in by a damaged container.
        damaged,
    };

    // `text` must outlive the reader.
    explicit JsonDictionaryReader(QStringView text, Text kind = Text::sound);

    // Whether `text` is one JSON dictionary, nothing but white space around it.
    static bool isDictionary(QStringView text);
    // Whether `text` is one JSON value of any kind, nothing but white space around it.
    static bool isJson(QStringView text);

    // Entry by entry, in the order written, the dictionary's entries whose value is text;
    // the others are passed over. False after the last. On a sound dictionary these are
    // all its text entries. On damaged text, every entry whose key and text value read
    // whole (a key, a colon, a text, then a comma, the closing brace or the end) is still
    // handed on, wherever the damage lies: the reader takes up again at the next comma,
    // brace or quotation mark followed by a quotation mark. An escaped surrogate without
    // its other half reads as U+FFFD.
    bool nextText(QString& key, QString& value);

  private:
    enum class Entry { text, other, broken };
    Entry readEntry(QString& key, QString& value);
    void takeUpAfter(const QChar* from);

    bool at(char c) const;
    void skipSpace();
    bool skipWord(QLatin1String word);
    bool skipDigits();
    bool skipNumber();
    bool readString(QString* out);
    bool readKeyAndColon();
    bool skipValue();

    const QChar* at_;
    const QChar* end_;
    Text kind_;
    bool begun_ = false;
    // Up to here the text is known to be damaged around a value that is not text: such
    // values are not read again there, so that taking up inside it costs no second pass.
    const QChar* brokenUntil_ = nullptr;
};
