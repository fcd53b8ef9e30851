#pragma once
// Damaged copies of a text index written as a JSON dictionary, for the reader's tests and
// its long run: each kind of damage a disk or a copy makes, and which entries it spared.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace jsonmutations {

// Each entry of a compact file: its key and text, and its bytes from the comma or brace
// before it to the one after it.
struct FileEntry {
    QString key;
    QString text;
    qsizetype from;
    qsizetype to; // the separator after, included
};

inline std::vector<FileEntry> entriesOfFile(const QByteArray& file) {
    std::vector<FileEntry> entries;
    const QJsonObject index = QJsonDocument::fromJson(file).object();
    qsizetype at = 0;
    for (auto entry = index.begin(); entry != index.end(); ++entry) {
        const QByteArray written = QJsonDocument(QJsonObject{{entry.key(), entry.value()}})
                                       .toJson(QJsonDocument::Compact)
                                       .mid(1)
                                       .chopped(1);
        const qsizetype start = file.indexOf(written, at);
        entries.push_back({entry.key(), entry.value().toString(), start - 1, start + written.size()});
        at = start + written.size();
    }
    return entries;
}

// Damage as disks and copies make it: bytes flipped, a stretch zeroed, a stretch copied
// over another, a stretch copied in, the file cut. Returns whether an entry spanning
// [from, to] is untouched.
inline std::function<bool(qsizetype, qsizetype)> mutate(QByteArray& file, QRandomGenerator& random) {
    const qsizetype size = file.size();
    const qsizetype at = random.bounded(size);
    const qsizetype span = std::min<qsizetype>(size - at, random.bounded(1, 4096));
    const auto overwritten = [at, span](qsizetype from, qsizetype to) {
        return to < at || from >= at + span;
    };
    switch (random.bounded(5)) {
    case 0: {
        const int flips = random.bounded(1, 8);
        qsizetype low = size;
        qsizetype high = -1;
        for (int n = 0; n < flips; ++n) {
            const qsizetype byte = std::min(size - 1, at + random.bounded(span));
            file[byte] = char(file[byte] ^ char(1 << random.bounded(8)));
            low = std::min(low, byte);
            high = std::max(high, byte);
        }
        return [low, high](qsizetype from, qsizetype to) { return to < low || from > high; };
    }
    case 1:
        file.replace(at, span, QByteArray(span, '\0'));
        return overwritten;
    case 2: {
        const qsizetype source = random.bounded(size - span + 1);
        file.replace(at, span, file.mid(source, span));
        return overwritten;
    }
    case 3: {
        const qsizetype source = random.bounded(size - span + 1);
        file.insert(at, file.mid(source, span));
        return [at](qsizetype from, qsizetype to) { return !(from < at && at <= to); };
    }
    default:
        file.truncate(at);
        return [at](qsizetype, qsizetype to) { return to < at; };
    }
}

} // namespace jsonmutations
