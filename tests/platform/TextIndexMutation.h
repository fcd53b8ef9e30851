#pragma once
// A text index database as the app writes it, and damaged copies of it made the same way
// from the same seed: bytes flipped, pages zeroed, pages copied over others, the file cut
// short. What a disk, a crash or a stray program can leave of the user's index.
#include "platform/SqliteTextIndex.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

#include <cstdint>
#include <random>

namespace textindex {

// Recognised text as captures give it: lines of words, of very different lengths.
inline QString captureText(int n) {
    std::mt19937_64 random(std::uint64_t(n) * 7919 + 17);
    static const char* const WORDS[] = {"Invoice", "total",   "Meeting", "notes",  "Order", "12.50",
                                        "Gate",    "Receipt", "café",    "Straße", "東京",  "Ωmega",
                                        "account", "number",  "Thanks",  "Friday", "done",  "2024-05-01"};
    QString text;
    const int words = 5 + int(random() % (n % 7 == 0 ? 600 : 80));
    for (int w = 0; w < words; ++w) {
        text += QString::fromUtf8(WORDS[random() % std::size(WORDS)]);
        text += w % 9 == 8 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text + QString::number(n);
}

inline QString capturePath(int n) {
    return QStringLiteral("/home/user/Pictures/Screenshot %1-framed.png").arg(n);
}

// Writes an index of `rows` captures at `file`, as the app does, and returns its bytes.
inline QByteArray writeCaptureIndex(const QString& file, int rows) {
    {
        SqliteTextIndex index(file, [](const QString& text) { return text.toLower(); });
        QMap<QString, QString> texts;
        for (int n = 0; n < rows; ++n)
            texts.insert(capturePath(n), captureText(n));
        index.addTextsNow(texts);
    }
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// `database` damaged one to four times by the kinds of damage above, chosen by `seed`.
inline QByteArray damagedCopy(const QByteArray& database, std::uint64_t seed) {
    constexpr qint64 PAGE = 4096;
    std::mt19937_64 random(seed);
    const auto below = [&](qint64 n) { return n <= 0 ? qint64(0) : qint64(random() % std::uint64_t(n)); };
    QByteArray copy = database;
    const int times = 1 + int(below(4));
    for (int n = 0; n < times && copy.size() > PAGE; ++n) {
        const qint64 pages = copy.size() / PAGE;
        // The first page (the header and schema) is damaged less often: most damage
        // leaves a database that opens.
        const auto anyPage = [&] { return below(8) == 0 ? 0 : 1 + below(pages - 1); };
        switch (below(4)) {
        case 0: {
            const qint64 at = anyPage() * PAGE;
            for (qint64 i = 0, count = 1 + below(32); i < count; ++i)
                copy[at + below(PAGE)] ^= char(1 + below(255));
            break;
        }
        case 1:
            copy.replace(anyPage() * PAGE, PAGE, QByteArray(PAGE, '\0'));
            break;
        case 2: {
            const qint64 from = anyPage(), to = anyPage();
            copy.replace(to * PAGE, PAGE, copy.mid(from * PAGE, PAGE));
            break;
        }
        default:
            copy.truncate(PAGE * (1 + below(pages)) - below(2) * below(PAGE));
            break;
        }
    }
    return copy;
}

} // namespace textindex
