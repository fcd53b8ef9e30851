#pragma once
// Movies written by the app's own writer whose frames carry their number, and damaged
// copies of them made the ways files are found damaged: bytes flipped, spans zeroed or
// copied from elsewhere in the file, the end cut off, and the lengths the header states
// (the movie's, the track's and the media's durations, the sample times) overwritten.
// Shared by the GIF export's tests and its long run in bench/.
#include "platform/MovieWriter.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace moviemutations {

// Frame n shows the bits of n as black and white bars, the lowest bit on the left.
constexpr int BITS = 9;
constexpr int BAR = 8;
constexpr int WIDTH = BITS * BAR;
constexpr int HEIGHT = 48;

inline QImage numberedFrame(int number) {
    QImage frame(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    for (int bit = 0; bit < BITS; ++bit)
        painter.fillRect(bit * BAR, 0, BAR, HEIGHT, (number >> bit) & 1 ? Qt::white : Qt::black);
    return frame;
}

// Writes `frames` numbered frames, frame n shown from n/fps seconds on. False when the
// writer fails.
inline bool writeNumberedMovie(const QString& path, int frames, int fps = 30) {
    auto writer = createMovieWriter(path, QSize(WIDTH, HEIGHT));
    if (!writer) return false;
    for (int n = 0; n < frames; ++n)
        if (!writer->append(numberedFrame(n), qint64(n) * MovieWriter::TICKS_PER_SECOND / fps)) return false;
    return writer->finish();
}

// The number a picture shows, or none unless it is one of the recorded frames: every
// bar one even black or white, as the encoder left it (not a mix of two frames, nor
// the blocks a decoder patches a damaged frame with).
inline std::optional<int> numberShown(const QImage& picture) {
    if (picture.width() != WIDTH || picture.height() != HEIGHT) return std::nullopt;
    int number = 0;
    for (int bit = 0; bit < BITS; ++bit) {
        int darkest = 255, lightest = 0;
        for (int y = 2; y < HEIGHT - 2; y += 3)
            for (int x = bit * BAR + 2; x < bit * BAR + BAR - 2; ++x) {
                const int grey = qGray(picture.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        const bool white = darkest > 200, black = lightest < 55;
        if (!white && !black) return std::nullopt;
        number |= (white ? 1 : 0) << bit;
    }
    return number;
}

// Where a box's content starts (after its size and type), for each box of `type`.
inline std::vector<qsizetype> boxesOf(const QByteArray& bytes, const char* type) {
    std::vector<qsizetype> found;
    for (qsizetype at = bytes.indexOf(type); at >= 4; at = bytes.indexOf(type, at + 4))
        found.push_back(at + 4);
    return found;
}

inline void putNumber(QByteArray& bytes, qsizetype at, quint64 value, bool wide) {
    if (at < 0 || at + (wide ? 8 : 4) > bytes.size()) return;
    if (wide)
        qToBigEndian<quint64>(value, bytes.data() + at);
    else
        qToBigEndian<quint32>(quint32(value), bytes.data() + at);
}

// Changes every byte of the media data box that follows the fragment start (tfdt box
// content) at `start`, where that fragment's frames are: the decoder refuses them.
inline void scrambleFragment(QByteArray& bytes, qsizetype start) {
    const qsizetype box = bytes.indexOf("mdat", start) - 4;
    if (box <= start) return;
    const auto size = qsizetype(qFromBigEndian<quint32>(bytes.constData() + box));
    for (qsizetype i = box + 8; i < box + size && i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
}

// The duration fields of the movie (mvhd), media (mdhd) and track (tkhd) headers, of the
// movie's fragment header (mehd) and each fragment's start (tfdt): offset and width.
struct Field {
    qsizetype at;
    bool wide;
    const char* box = "";
};
inline std::vector<Field> durationFields(const QByteArray& bytes) {
    std::vector<Field> fields;
    auto add = [&](const char* type, qsizetype shortAt, qsizetype longAt) {
        for (qsizetype content : boxesOf(bytes, type)) {
            if (content >= bytes.size()) continue;
            const bool wide = bytes[content] == 1; // the version byte
            fields.push_back({content + (wide ? longAt : shortAt), wide, type});
        }
    };
    add("mvhd", 16, 24);
    add("mdhd", 16, 24);
    add("tkhd", 20, 28);
    add("mehd", 4, 4);
    add("tfdt", 4, 4);
    return fields;
}

// The sample times a file states: the entries of each time-to-sample table (its entry
// count, then count and length of each), and each fragment's sample lengths.
inline std::vector<Field> sampleTimeFields(const QByteArray& bytes) {
    std::vector<Field> fields;
    for (qsizetype content : boxesOf(bytes, "stts")) {
        fields.push_back({content + 4, false});
        for (qsizetype entry = content + 8; entry + 8 <= std::min(bytes.size(), content + 8 + 8 * 16);
             entry += 4)
            fields.push_back({entry, false});
    }
    for (qsizetype content : boxesOf(bytes, "trun")) {
        if (content + 8 > bytes.size()) continue;
        const quint32 flags = qFromBigEndian<quint32>(bytes.constData() + content) & 0xFFFFFF;
        fields.push_back({content + 4, false}); // the sample count
        if (!(flags & 0x100)) continue;
        qsizetype entry = content + 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
        const int entrySize =
            4 * (((flags >> 8) & 1) + ((flags >> 9) & 1) + ((flags >> 10) & 1) + ((flags >> 11) & 1));
        for (int i = 0; i < 16 && entry + 4 <= bytes.size(); ++i, entry += entrySize)
            fields.push_back({entry, false});
    }
    for (qsizetype content : boxesOf(bytes, "tfhd")) {
        if (content + 8 > bytes.size()) continue;
        const quint32 flags = qFromBigEndian<quint32>(bytes.constData() + content) & 0xFFFFFF;
        if (flags & 0x8)
            fields.push_back({content + 8 + (flags & 0x1 ? 8 : 0) + (flags & 0x2 ? 4 : 0), false});
    }
    return fields;
}

// A value a damaged length field is found holding.
inline quint64 strangeLength(std::mt19937_64& random) {
    // clang-format off
    const quint64 values[] = {0, 1, 2, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, quint64(1) << 40,
                              0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x8000000000000000};
    // clang-format on
    const quint64 pick = random() % 14;
    if (pick < std::size(values)) return values[pick];
    return random() >> (random() % 64);
}

// A damaged copy of `movie`, the same for the same seed; `what` says what was done.
inline QByteArray mutate(QByteArray bytes, quint64 seed, QString* what = nullptr) {
    std::mt19937_64 random(seed);
    auto below = [&](qsizetype n) { return n > 0 ? qsizetype(random() % quint64(n)) : 0; };
    QStringList done;
    const int steps = 1 + int(random() % 3);
    for (int step = 0; step < steps && !bytes.isEmpty(); ++step) {
        switch (random() % 7) {
        case 0: { // bytes flipped here and there
            const int count = 1 + int(random() % 16);
            for (int i = 0; i < count; ++i)
                bytes[below(bytes.size())] ^= char(1 + random() % 255);
            done << QStringLiteral("%1 bytes flipped").arg(count);
            break;
        }
        case 1: { // a span zeroed
            const qsizetype length = 1 + below(std::min<qsizetype>(bytes.size(), 4096));
            const qsizetype at = below(bytes.size() - length + 1);
            std::fill(bytes.begin() + at, bytes.begin() + at + length, '\0');
            done << QStringLiteral("%1 bytes zeroed at %2").arg(length).arg(at);
            break;
        }
        case 2: { // a span copied over another
            const qsizetype length = 1 + below(std::min<qsizetype>(bytes.size(), 4096));
            const qsizetype from = below(bytes.size() - length + 1), to = below(bytes.size() - length + 1);
            const QByteArray span = bytes.mid(from, length);
            bytes.replace(to, length, span);
            done << QStringLiteral("%1 bytes copied from %2 to %3").arg(length).arg(from).arg(to);
            break;
        }
        case 3: { // the end cut off
            const qsizetype length = below(bytes.size());
            bytes.truncate(length);
            done << QStringLiteral("cut at %1").arg(length);
            break;
        }
        case 4:
        case 5: { // a stated duration overwritten
            const std::vector<Field> fields = durationFields(bytes);
            if (fields.empty()) break;
            const Field field = fields[size_t(below(qsizetype(fields.size())))];
            const quint64 value = strangeLength(random);
            putNumber(bytes, field.at, value, field.wide);
            done << QStringLiteral("duration at %1 := %2").arg(field.at).arg(value);
            break;
        }
        case 6: { // a sample time overwritten
            const std::vector<Field> fields = sampleTimeFields(bytes);
            if (fields.empty()) break;
            const Field field = fields[size_t(below(qsizetype(fields.size())))];
            const quint64 value = strangeLength(random);
            putNumber(bytes, field.at, value, field.wide);
            done << QStringLiteral("sample time at %1 := %2").arg(field.at).arg(quint32(value));
            break;
        }
        }
    }
    if (what) *what = done.join(QStringLiteral(", "));
    return bytes;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace moviemutations
