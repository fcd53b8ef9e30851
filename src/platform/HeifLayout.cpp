/*
 * Estimates how many pixels decoding a HEIF image takes from its box structure and HEVC parameter
 * sets, without decoding any picture. Layout finds the top-level meta box, reads it into memory
 * and turns its child boxes into tables of items, references and properties; only then does it
 * walk from the primary item through grids, identity derivations and auxiliary images, adding up
 * pixels. Byte and bit readers carry a sticky failure flag, so a run of fields is read first and
 * checked once. A layout that cannot be followed gives an empty result rather than a partial sum.
 * The budget function is separate arithmetic on a picture size.
 */
#include "platform/HeifLayout.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The meta box of a photo is a few kilobytes; one this large is not worth trusting.
constexpr qint64 MAX_META_BYTES = 4 << 20;
// Grids of grids and chains of derived images go no deeper in any file we open.
constexpr int MAX_DERIVATION_DEPTH = 4;
// Sides are counted up to this, so that products of any two never overflow.
constexpr qint64 SIDE_CAP = qint64(1) << 24;
// A coded picture has at most a few hundred slices, whatever its level.
constexpr int MAX_UNITS_PER_PICTURE = 1024;
// Parameter sets are a few dozen bytes; the size fields come first.
constexpr int PARAMETER_SET_PREFIX = 256;
// Packs four characters in the byte order a box header has them, so "meta" becomes 0x6D657461. The
// array has five elements because the literal ends in a NUL, and constexpr lets the result serve
// as a case label.
constexpr quint32 fourcc(const char (&code)[5]) {
    return quint32(uchar(code[0])) << 24 | quint32(uchar(code[1])) << 16 | quint32(uchar(code[2])) << 8 |
           quint32(uchar(code[3]));
}

// Big-endian fields from a byte range; reading past its end fails the whole read.
class Bytes {
  public:
    // Keeps a reference to `data`, which must outlive the reader. The end is clipped to the data,
    // so a range that is too long fails on reading instead of running over.
    Bytes(const QByteArray& data, qsizetype begin, qsizetype end)
        : data_(data)
        , at_(begin)
        , end_(std::min(end, data.size())) {}
    bool ok() const { return ok_; }
    qsizetype at() const { return at_; }
    // Once a read has failed, this and later ones return 0 and leave the position alone. A width
    // of 0 is valid and yields 0, which the location table relies on for fields it omits; widths
    // over 8 fail.
    quint64 field(int bytes) {
        if (!ok_ || bytes < 0 || bytes > 8 || end_ - at_ < bytes) {
            ok_ = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | uchar(data_[at_ + i]);
        at_ += bytes;
        return value;
    }
    quint32 u8() { return quint32(field(1)); }
    quint32 u16() { return quint32(field(2)); }
    quint32 u32() { return quint32(field(4)); }
    void skip(qsizetype bytes) {
        if (!ok_ || bytes < 0 || end_ - at_ < bytes)
            ok_ = false;
        else
            at_ += bytes;
    }

  private:
    const QByteArray& data_;
    qsizetype at_;
    qsizetype end_;
    bool ok_ = true;
};

struct BoxHeader {
    quint32 type = 0;
    qsizetype payload = 0; // where the contents begin
    qsizetype end = 0;
};

// The next box in [at, end) of `data`, none when its header or size does not fit.
std::optional<BoxHeader> nextBox(const QByteArray& data, qsizetype at, qsizetype end) {
    Bytes b(data, at, end);
    quint64 size = b.u32();
    const quint32 type = b.u32();
    // A size of 1 means the real size follows the type as 64 bits; 0 means the box runs to the end
    // of its surroundings.
    if (size == 1)
        size = b.field(8);
    else if (size == 0)
        size = quint64(end - at);
    // The size counts the header, so a smaller one is refused. That keeps every returned end
    // beyond `at`, and loops that step from box to box always move on.
    if (!b.ok() || size < quint64(b.at() - at) || size > quint64(end - at)) return std::nullopt;
    return BoxHeader{type, b.at(), at + qsizetype(size)};
}

// Bits of a parameter set, its emulation prevention bytes removed.
class Bits {
  public:
    explicit Bits(QByteArray bytes)
        : bytes_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    // Reads from the highest bit of each byte down: bit 10 is byte 1 shifted right by 5. For n
    // above 32 only the last 32 bits survive, which is enough when the call just skips.
    quint32 u(int n) {
        quint32 value = 0;
        for (int i = 0; i < n; ++i) {
            if (bit_ >= bytes_.size() * 8) {
                ok_ = false;
                return 0;
            }
            value = value << 1 | ((uchar(bytes_[bit_ / 8]) >> (7 - bit_ % 8)) & 1);
            ++bit_;
        }
        return value;
    }
    // An unsigned Exp-Golomb number: a run of zeros, a one, then as many bits as there were zeros.
    // The bits 00101 give two zeros and a remainder of 1, so 4 - 1 + 1 = 4.
    quint64 ue() {
        int zeros = 0;
        // The limit of 32 zeros keeps the shift below inside 64 bits and the remainder inside what
        // u() can return. At the end of the data u() returns 0 but also clears ok_, which ends the
        // loop.
        while (ok_ && u(1) == 0)
            if (++zeros > 32) ok_ = false;
        if (!ok_) return 0;
        return (quint64(1) << zeros) - 1 + u(zeros);
    }

  private:
    QByteArray bytes_;
    qsizetype bit_ = 0;
    bool ok_ = true;
};

// The picture size an HEVC sequence parameter set declares (NAL header included).
std::optional<QSize> hevcPictureSize(const QByteArray& nal) {
    QByteArray raw;
    int zeros = 0;
    // Starts behind the two-byte NAL header. A 3 after two zero bytes was inserted by the encoder
    // and is dropped, so 00 00 03 01 becomes 00 00 01; left in, it would shift every later bit.
    for (qsizetype i = 2; i < nal.size(); ++i) {
        const char c = nal[i];
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        raw.append(c);
        zeros = c == 0 ? zeros + 1 : 0;
    }
    Bits b(raw);
    b.u(4); // video parameter set
    const int subLayers = int(b.u(3));
    b.u(1);
    b.u(88); // general profile
    b.u(8);  // general level
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    // The presence flags of all sub-layers come first and their data after them, so the flags have
    // to be remembered. A three-bit count is at most 7 and fits the arrays.
    for (int i = 0; i < subLayers; ++i) {
        profilePresent[i] = b.u(1);
        levelPresent[i] = b.u(1);
    }
    // With any sub-layer present, the flags are padded to eight pairs: two sub-layers are followed
    // by 12 unused bits.
    if (subLayers > 0)
        for (int i = subLayers; i < 8; ++i)
            b.u(2);
    for (int i = 0; i < subLayers; ++i) {
        if (profilePresent[i]) b.u(88);
        if (levelPresent[i]) b.u(8);
    }
    b.ue();                  // its own id
    if (b.ue() == 3) b.u(1); // chroma format; separate colour planes
    const quint64 width = b.ue();
    const quint64 height = b.ue();
    // Checked once for all reads above. A set cut off before its height counts as unreadable, not
    // as a picture of size 0.
    if (!b.ok()) return std::nullopt;
    // The coded numbers can exceed an int, so they are capped before the conversion.
    return QSize(int(std::min<quint64>(width, SIDE_CAP)), int(std::min<quint64>(height, SIDE_CAP)));
}

// The type is the six bits below the top bit of the first byte: 0x42 >> 1 is 33, a sequence
// parameter set.
bool isSequenceParameterSet(const QByteArray& nal) {
    return !nal.isEmpty() && ((uchar(nal[0]) >> 1) & 0x3f) == 33;
}

struct Extent {
    quint64 offset = 0;
    quint64 length = 0;
};

// Filled in from three boxes (iinf the type, iloc the extents, ipma the properties) through
// items_[id], so it does not matter which comes first.
struct Item {
    quint32 type = 0;
    int constructionMethod = 0;
    std::vector<Extent> extents;
    // Set by an iloc entry; tells an item without one from an item whose entry was read.
    bool located = false;
    std::vector<int> properties; // 1-based indexes into the property container
};

// Only the byte range inside meta_; the contents are read when a property is needed.
struct Property {
    quint32 type = 0;
    qsizetype payload = 0;
    qsizetype end = 0;
};

// Serves one call of cost(): the parsing appends to its tables and does not clear them first. It
// borrows the device and moves its read position.
class Layout {
  public:
    explicit Layout(QIODevice& file)
        : file_(file) {}

    // The stored size of the primary item together with the pixels decoded for it. Any item on the
    // way that is missing or unreadable makes the whole result empty.
    std::optional<HeifDecodeCost> cost() {
        if (!readMeta() || !parseMeta()) return std::nullopt;
        const auto primary = items_.find(primary_);
        if (primary == items_.end()) return std::nullopt;
        const std::optional<QSize> size = storedSize(primary->second);
        if (!size) return std::nullopt;
        std::optional<qint64> pixels = decodedPixels(primary_, 0);
        if (!pixels) return std::nullopt;
        // Its alpha (and any other auxiliary image) is decoded with it.
        for (const auto& [from, to, kind] : references_)
            if (kind == fourcc("auxl") && to == primary_) {
                // Starts at depth 1, so an auxiliary image has one derivation level less than the
                // primary.
                const std::optional<qint64> auxiliary = decodedPixels(from, 1);
                if (!auxiliary) return std::nullopt;
                *pixels += *auxiliary;
            }
        return HeifDecodeCost{*size, *pixels};
    }

  private:
    struct Reference {
        quint32 from;
        quint32 to;
        quint32 kind;
    };

    // The top-level meta box, read whole.
    bool readMeta() {
        const qint64 fileSize = file_.size();
        for (qint64 at = 0; at + 8 <= fileSize;) {
            if (!file_.seek(at)) return false;
            // Sixteen bytes cover the longer header with a 64-bit size; a small last box may give
            // fewer, and eight are enough for the short form.
            const QByteArray head = file_.read(16);
            if (head.size() < 8) return false;
            quint64 size = qFromBigEndian<quint32>(head.constData());
            const quint32 type = qFromBigEndian<quint32>(head.constData() + 4);
            if (size == 1) {
                if (head.size() < 16) return false;
                size = qFromBigEndian<quint64>(head.constData() + 8);
            } else if (size == 0) {
                size = quint64(fileSize - at);
            }
            // Eight is the smallest header, so `at` always advances, and no box may reach beyond
            // the file.
            if (size < 8 || size > quint64(fileSize - at)) return false;
            if (type == fourcc("meta")) {
                // Goes back to the start of the box, so that meta_ holds the header too and
                // nextBox can parse it at offset 0.
                if (qint64(size) > MAX_META_BYTES || !file_.seek(at)) return false;
                meta_ = file_.read(qint64(size));
                return meta_.size() == qint64(size);
            }
            at += qint64(size);
        }
        return false;
    }

    bool parseMeta() {
        const auto meta = nextBox(meta_, 0, meta_.size());
        if (!meta) return false;
        // A full box: version and flags come before the children.
        for (qsizetype at = meta->payload + 4; at < meta->end;) {
            const auto box = nextBox(meta_, at, meta->end);
            if (!box) return false;
            Bytes b(meta_, box->payload, box->end);
            switch (box->type) {
            case fourcc("pitm"): {
                const quint32 version = b.u8();
                b.skip(3);
                // Item ids are 16 bits wide in version 0 and 32 bits after it.
                primary_ = version == 0 ? b.u16() : b.u32();
                if (!b.ok()) return false;
                break;
            }
            case fourcc("iinf"):
                if (!parseItemInfo(*box)) return false;
                break;
            case fourcc("iloc"):
                if (!parseLocations(b)) return false;
                break;
            case fourcc("idat"):
                // Kept as a range, because extents with construction method 1 count their offsets
                // from the start of these contents.
                idat_ = {box->payload, box->end};
                break;
            case fourcc("iref"):
                if (!parseReferences(*box)) return false;
                break;
            case fourcc("iprp"):
                if (!parseProperties(*box)) return false;
                break;
            default:
                break;
            }
            at = box->end;
        }
        return true;
    }

    bool parseItemInfo(const BoxHeader& iinf) {
        Bytes b(meta_, iinf.payload, iinf.end);
        const quint32 version = b.u8();
        b.skip(3);
        // The entry count is passed over; the entries are boxes themselves and are walked up to
        // the end of iinf.
        b.field(version == 0 ? 2 : 4);
        if (!b.ok()) return false;
        for (qsizetype at = b.at(); at < iinf.end;) {
            const auto box = nextBox(meta_, at, iinf.end);
            if (!box) return false;
            if (box->type == fourcc("infe")) {
                Bytes e(meta_, box->payload, box->end);
                const quint32 infeVersion = e.u8();
                e.skip(3);
                // Older entry versions have no four-character type where this reads it, so they
                // are skipped and their items keep type 0.
                if (infeVersion >= 2) {
                    const quint32 id = infeVersion == 2 ? e.u16() : e.u32();
                    e.u16(); // protection
                    const quint32 type = e.u32();
                    if (!e.ok()) return false;
                    items_[id].type = type;
                }
            }
            at = box->end;
        }
        return true;
    }

    bool parseLocations(Bytes& b) {
        const quint32 version = b.u8();
        b.skip(3);
        const quint32 sizes = b.u8();
        const quint32 moreSizes = b.u8();
        // Each half of these bytes is a field width: 0x44 means four-byte offsets and four-byte
        // lengths. A width of 0 leaves the field out, and it then reads as 0.
        const int offsetSize = int(sizes >> 4);
        const int lengthSize = int(sizes & 15);
        const int baseOffsetSize = int(moreSizes >> 4);
        const int indexSize = version == 1 || version == 2 ? int(moreSizes & 15) : 0;
        const quint32 count = version < 2 ? b.u16() : b.u32();
        // The ok() test ends the loop as soon as the bytes run out, however large the declared
        // count is.
        for (quint32 i = 0; i < count && b.ok(); ++i) {
            const quint32 id = version < 2 ? b.u16() : b.u32();
            int method = 0;
            if (version == 1 || version == 2) method = int(b.u16() & 15);
            b.u16(); // data reference
            const quint64 base = b.field(baseOffsetSize);
            const quint32 extents = b.u16();
            Item& item = items_[id];
            item.constructionMethod = method;
            item.located = true;
            // A second entry for the same id replaces the extents of the first instead of adding
            // to them.
            item.extents.clear();
            for (quint32 e = 0; e < extents && b.ok(); ++e) {
                b.field(indexSize);
                const quint64 offset = b.field(offsetSize);
                const quint64 length = b.field(lengthSize);
                item.extents.push_back({base + offset, length});
            }
        }
        return b.ok();
    }

    bool parseReferences(const BoxHeader& iref) {
        Bytes b(meta_, iref.payload, iref.end);
        const quint32 version = b.u8();
        b.skip(3);
        if (!b.ok()) return false;
        const int idBytes = version == 0 ? 2 : 4;
        // Each child box is one set of references: its type is the kind, followed by one source id
        // and a list of targets. The order is kept.
        for (qsizetype at = b.at(); at < iref.end;) {
            const auto box = nextBox(meta_, at, iref.end);
            if (!box) return false;
            Bytes r(meta_, box->payload, box->end);
            const quint32 from = quint32(r.field(idBytes));
            const quint32 count = r.u16();
            for (quint32 i = 0; i < count && r.ok(); ++i)
                references_.push_back({from, quint32(r.field(idBytes)), box->type});
            if (!r.ok()) return false;
            at = box->end;
        }
        return true;
    }

    bool parseProperties(const BoxHeader& iprp) {
        for (qsizetype at = iprp.payload; at < iprp.end;) {
            const auto box = nextBox(meta_, at, iprp.end);
            if (!box) return false;
            if (box->type == fourcc("ipco")) {
                for (qsizetype p = box->payload; p < box->end;) {
                    const auto property = nextBox(meta_, p, box->end);
                    if (!property) return false;
                    // Properties are addressed by position, so types unknown here are stored as
                    // well; leaving one out would shift every index after it.
                    properties_.push_back({property->type, property->payload, property->end});
                    p = property->end;
                }
            } else if (box->type == fourcc("ipma")) {
                Bytes b(meta_, box->payload, box->end);
                const quint32 version = b.u8();
                const quint32 flags = b.field(3);
                const quint32 entries = b.u32();
                for (quint32 i = 0; i < entries && b.ok(); ++i) {
                    const quint32 id = version < 1 ? b.u16() : b.u32();
                    const quint32 associations = b.u8();
                    for (quint32 a = 0; a < associations && b.ok(); ++a) {
                        // The top bit is a flag and not part of the index: 0x83 refers to property
                        // 3. The low bit of `flags` selects two-byte entries. Index 0 stands for
                        // no property and is not stored.
                        const quint32 index = (flags & 1) ? (b.u16() & 0x7fff) : (b.u8() & 0x7f);
                        if (index > 0) items_[id].properties.push_back(int(index));
                    }
                }
                if (!b.ok()) return false;
            }
            at = box->end;
        }
        return true;
    }

    // The first associated property of the type, or null. Indexes beyond the container are
    // ignored. The pointer stays valid because properties_ no longer changes after parsing.
    const Property* property(const Item& item, quint32 type) const {
        for (int index : item.properties)
            if (index <= int(properties_.size()) && properties_[size_t(index - 1)].type == type)
                return &properties_[size_t(index - 1)];
        return nullptr;
    }

    std::optional<QSize> storedSize(const Item& item) const {
        const Property* ispe = property(item, fourcc("ispe"));
        if (!ispe) return std::nullopt;
        Bytes b(meta_, ispe->payload, ispe->end);
        // Version and flags precede the two sides.
        b.skip(4);
        const qint64 width = b.u32();
        const qint64 height = b.u32();
        if (!b.ok()) return std::nullopt;
        return QSize(int(std::min(width, SIDE_CAP)), int(std::min(height, SIDE_CAP)));
    }

    // `length` bytes of the item's data from `offset`, fewer where the data ends.
    std::optional<QByteArray> itemBytes(const Item& item, quint64 offset, qint64 length) {
        if (!item.located || item.extents.empty()) return std::nullopt;
        QByteArray bytes;
        for (const Extent& extent : item.extents) {
            quint64 extentLength = extent.length;
            // In the file, a length of 0 means that the extent reaches to the end of the file.
            if (item.constructionMethod == 0 && extentLength == 0)
                extentLength = quint64(std::max<qint64>(0, file_.size() - qint64(extent.offset)));
            // The extents form one continuous run. With lengths 100 and 50, offset 120 skips the
            // first and starts 20 bytes into the second.
            if (offset >= extentLength) {
                offset -= extentLength;
                continue;
            }
            const quint64 start = extent.offset + offset;
            const qint64 take =
                qint64(std::min<quint64>(extentLength - offset, quint64(length - bytes.size())));
            if (item.constructionMethod == 0) {
                if (start + quint64(take) > quint64(file_.size()) || !file_.seek(qint64(start)))
                    return std::nullopt;
                const QByteArray part = file_.read(take);
                if (part.size() != take) return std::nullopt;
                bytes += part;
            } else if (item.constructionMethod == 1) {
                if (start + quint64(take) > quint64(idat_.second - idat_.first)) return std::nullopt;
                bytes += meta_.mid(idat_.first + qsizetype(start), take);
            } else {
                return std::nullopt;
            }
            // Later extents are read from their beginning.
            offset = 0;
            if (bytes.size() == length) break;
        }
        return bytes;
    }

    // The largest picture any parameter set of a coded HEVC item declares, in its
    // configuration and in its data alike; its stored size when it has none.
    std::optional<qint64> hevcPixels(const Item& item) {
        // Stays 0 until a sequence parameter set has been read, which is how the end of the method
        // knows to fall back on the stored size.
        qint64 largest = 0;
        int lengthSize = 4;
        // Returns false only for a sequence parameter set that cannot be read; units of other
        // types pass without effect.
        const auto consider = [&](const QByteArray& nal) {
            if (!isSequenceParameterSet(nal)) return true;
            const std::optional<QSize> size = hevcPictureSize(nal);
            if (!size) return false;
            largest = std::max(largest, qint64(size->width()) * size->height());
            return true;
        };
        if (const Property* config = property(item, fourcc("hvcC"))) {
            Bytes b(meta_, config->payload, config->end);
            b.skip(21);
            // The low two bits hold the width of the unit lengths less one, so 3 means four bytes.
            // The data loop below depends on it.
            lengthSize = int(b.u8() & 3) + 1;
            const quint32 arrays = b.u8();
            for (quint32 a = 0; a < arrays && b.ok(); ++a) {
                b.u8();
                const quint32 units = b.u16();
                for (quint32 u = 0; u < units && b.ok(); ++u) {
                    const quint32 length = b.u16();
                    const qsizetype at = b.at();
                    b.skip(length);
                    if (b.ok() && !consider(meta_.mid(at, std::min<qsizetype>(length, PARAMETER_SET_PREFIX))))
                        return std::nullopt;
                }
            }
            if (!b.ok()) return std::nullopt;
        }
        // The data's units, each after its length: only parameter sets are read.
        int units = 0;
        for (quint64 at = 0;; ++units) {
            // Allows 1024 units plus the pass that finds the end of the data. Each pass costs a
            // read from the item, so the count has to be bounded.
            if (units > MAX_UNITS_PER_PICTURE) return std::nullopt;
            // The length field and the two-byte NAL header, enough to tell the unit's type.
            // Getting fewer bytes means that the data has ended.
            const std::optional<QByteArray> prefix = itemBytes(item, at, lengthSize + 2);
            if (!prefix) return std::nullopt;
            if (prefix->size() < lengthSize + 2) break;
            quint64 length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = length << 8 | uchar((*prefix)[i]);
            if (isSequenceParameterSet(prefix->mid(lengthSize))) {
                const std::optional<QByteArray> nal = itemBytes(
                    item, at + quint64(lengthSize), qint64(std::min<quint64>(length, PARAMETER_SET_PREFIX)));
                if (!nal || !consider(*nal)) return std::nullopt;
            }
            // Steps over the unit by its declared length, without reading the picture data.
            at += quint64(lengthSize) + length;
        }
        if (largest > 0) return largest;
        const std::optional<QSize> size = storedSize(item);
        if (!size) return std::nullopt;
        return qint64(size->width()) * size->height();
    }

    // Counts the item itself and everything it is derived from. An input used by several items is
    // counted each time.
    std::optional<qint64> decodedPixels(quint32 id, int depth) {
        // Also ends references that lead back to themselves, since each step down adds one.
        if (depth > MAX_DERIVATION_DEPTH) return std::nullopt;
        const auto found = items_.find(id);
        if (found == items_.end()) return std::nullopt;
        const Item& item = found->second;
        std::vector<quint32> inputs;
        for (const auto& [from, to, kind] : references_)
            if (from == id && kind == fourcc("dimg")) inputs.push_back(to);
        if (item.type == fourcc("grid")) {
            // Twelve bytes hold the long form, four single bytes and two 32-bit sides; with 16-bit
            // sides it takes eight.
            const std::optional<QByteArray> data = itemBytes(item, 0, 12);
            if (!data || data->size() < 8) return std::nullopt;
            Bytes b(*data, 0, data->size());
            b.u8();
            const bool wide = b.u8() & 1;
            // Rows and columns are stored less one, so a byte of 5 means 6 rows.
            const qint64 rows = b.u8() + 1;
            const qint64 columns = b.u8() + 1;
            const qint64 width = wide ? b.u32() : b.u16();
            const qint64 height = wide ? b.u32() : b.u16();
            if (!b.ok() || rows * columns != qint64(inputs.size())) return std::nullopt;
            // The canvas counts besides its tiles: 4032 x 3024 from 48 tiles of 512 x 512 makes
            // 12192768 + 12582912 = 24775680 pixels.
            qint64 pixels = std::min(width, SIDE_CAP) * std::min(height, SIDE_CAP);
            for (quint32 tile : inputs) {
                const std::optional<qint64> tilePixels = decodedPixels(tile, depth + 1);
                if (!tilePixels) return std::nullopt;
                // Capped at every step, so the sum stays far below the limit of 64 bits whatever
                // the number of tiles.
                pixels = std::min(pixels + *tilePixels, SIDE_CAP * SIDE_CAP);
            }
            return pixels;
        }
        // An identity derivation has exactly one input and adds no pixels of its own.
        if (item.type == fourcc("iden")) {
            if (inputs.size() != 1) return std::nullopt;
            return decodedPixels(inputs.front(), depth + 1);
        }
        if (item.type == fourcc("hvc1")) return hevcPixels(item);
        // Other codings: as large as they say they are.
        const std::optional<QSize> size = storedSize(item);
        if (!size) return std::nullopt;
        return qint64(size->width()) * size->height();
    }

    QIODevice& file_;
    QByteArray meta_;
    // Stays 0 without a pitm box; cost() then gives up unless an item has that id.
    quint32 primary_ = 0;
    std::map<quint32, Item> items_;
    std::vector<Reference> references_;
    std::vector<Property> properties_;
    // Begin and end of the idat contents in meta_; while empty, method 1 extents that ask for
    // bytes fail.
    std::pair<qsizetype, qsizetype> idat_{0, 0};
};

} // namespace

// Needs a device that can seek, and leaves its read position wherever the last read ended.
std::optional<HeifDecodeCost> heifDecodeCost(QIODevice& file) {
    return Layout(file).cost();
}

qint64 heifDecodeBudget(QSize size) {
    // Tiles and coded pictures padded to whole 64-pixel blocks past each edge, the grid's
    // canvas, an alpha image as large again, and room to spare.
    constexpr qint64 PAD = 64;
    constexpr qint64 TIMES = 6;
    // The sides are widened to 64 bits before multiplying, as the product can exceed an int. For
    // 4032 x 3024 this is 6 * 4096 * 3088 = 75890688 pixels.
    return TIMES * (qint64(size.width()) + PAD) * (qint64(size.height()) + PAD);
}
