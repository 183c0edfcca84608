// The compound file that holds an ".xls" workbook: a file of fixed-size
// sectors, a sector allocation table (FAT) chaining them into streams, a
// directory naming the streams, and a mini stream of 64-byte sectors for the
// small ones. Every offset, index and chain comes from the file, so each is
// checked against the bytes present before it is used; a chain that loops
// or leaves the file makes the file damaged.
#include "basicinfo/Workbook.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

} // namespace

TCompoundFile::TCompoundFile(QByteArray bytes, const QString& fileName) : bytes_(std::move(bytes)), name_(fileName)
{
    if (bytes_.size() < 512 || !bytes_.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        damaged();
    const int shift = u16(bytes_, 0x1E);
    const int miniShift = u16(bytes_, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        damaged();
    sectorSize_ = 1 << shift;
    version3_ = u16(bytes_, 0x1A) == 3;
    miniCutoff_ = u32(bytes_, 0x38);

    // The sectors of the FAT: 109 in the header, the rest in a chain of
    // DIFAT sectors (each ends with the next one's number).
    const quint32 fatCount = u32(bytes_, 0x2C);
    const qsizetype sectorsInFile = (bytes_.size() - 1) / sectorSize_ + 1;
    if (fatCount > quint32(sectorsInFile))
        damaged();
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << u32(bytes_, 0x4C + 4 * i);
    quint32 difat = u32(bytes_, 0x44);
    const int perDifat = sectorSize_ / 4 - 1;
    qsizetype hops = 0;
    while (quint32(fatSectors.size()) < fatCount && difat != kEndOfChain && difat != kFreeSector) {
        if (++hops > sectorsInFile)
            damaged();
        const qsizetype at = sectorOffset(difat);
        if (at + sectorSize_ > bytes_.size())
            damaged();
        for (int i = 0; i < perDifat && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(bytes_, at + 4 * i);
        difat = u32(bytes_, at + 4 * perDifat);
    }
    if (quint32(fatSectors.size()) < fatCount)
        damaged();
    fat_.reserve(fatSectors.size() * (sectorSize_ / 4));
    for (quint32 s : fatSectors) {
        const qsizetype at = sectorOffset(s);
        if (at + sectorSize_ > bytes_.size())
            damaged();
        for (int i = 0; i < sectorSize_ / 4; ++i)
            fat_ << u32(bytes_, at + 4 * i);
    }

    // The directory: 128-byte entries; entry 0 is the root storage, whose
    // stream is the mini stream.
    const QByteArray dir = chainBytes(fat_, u32(bytes_, 0x30), sectorSize_, false, -1);
    const qsizetype entries = dir.size() / 128;
    if (entries < 1 || quint8(dir[0x42]) != 5)
        damaged();
    auto entrySize = [&](qsizetype e) {
        const quint64 size = qFromLittleEndian<quint64>(dir.constData() + e * 128 + 0x78);
        return version3_ ? (size & 0xFFFFFFFFu) : size;
    };
    const quint64 miniSize = entrySize(0);
    if (miniSize > quint64(bytes_.size()))
        damaged();
    miniStream_ = chainBytes(fat_, u32(dir, 0x74), sectorSize_, false, qsizetype(miniSize));
    const qsizetype miniFatSectors = u32(bytes_, 0x40);
    if (miniFatSectors > 0) {
        const QByteArray mf = chainBytes(fat_, u32(bytes_, 0x3C), sectorSize_, false, -1);
        miniFat_.reserve(mf.size() / 4);
        for (qsizetype at = 0; at + 4 <= mf.size(); at += 4)
            miniFat_ << u32(mf, at);
    }

    // The streams directly in the root storage: the entries of the tree
    // below the root's child, each visited once.
    QList<quint32> pending{u32(dir, 0x4C)};
    QList<bool> seen(entries, false);
    while (!pending.isEmpty()) {
        const quint32 e = pending.takeLast();
        if (e == kNoStream)
            continue;
        if (e >= quint32(entries) || seen[e])
            damaged();
        seen[e] = true;
        const qsizetype at = qsizetype(e) * 128;
        pending << u32(dir, at + 0x44) << u32(dir, at + 0x48);
        const int nameBytes = u16(dir, at + 0x40);
        if (quint8(dir[at + 0x42]) != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
            continue;
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at), nameBytes / 2 - 1);
        streams_.insert(name.toCaseFolded(), {u32(dir, at + 0x74), entrySize(e)});
    }
}

bool TCompoundFile::HasStream(const QString& name) const { return streams_.contains(name.toCaseFolded()); }

QByteArray TCompoundFile::Stream(const QString& name) const
{
    const auto it = streams_.constFind(name.toCaseFolded());
    if (it == streams_.cend())
        return {};
    if (it->size > quint64(bytes_.size()))
        damaged();
    if (it->size == 0)
        return {};
    if (it->size < miniCutoff_)
        return chainBytes(miniFat_, it->start, 64, true, qsizetype(it->size));
    return chainBytes(fat_, it->start, sectorSize_, false, qsizetype(it->size));
}

void TCompoundFile::damaged() const
{
    throw EWorkbookError(u"文件“%1”已损坏或不是EXCEL工作簿，不能读取。"_s.arg(name_));
}

qsizetype TCompoundFile::sectorOffset(quint32 sector) const
{
    const qsizetype at = (qsizetype(sector) + 1) * sectorSize_;
    if (sector >= 0xFFFFFFFA || at >= bytes_.size())
        damaged();
    return at;
}

QByteArray TCompoundFile::chainBytes(const QList<quint32>& table, quint32 start, int unit, bool mini,
                                     qsizetype size) const
{
    // `size` < 0: the whole chain. A chain visits every sector once at most,
    // so what it yields is bounded by the bytes present.
    const QByteArray& source = mini ? miniStream_ : bytes_;
    QByteArray out;
    if (size >= 0)
        out.reserve(qMin(size, source.size()));
    QList<bool> seen(table.size(), false);
    quint32 s = start;
    while (s != kEndOfChain && (size < 0 || out.size() < size)) {
        if (s >= quint32(table.size()) || seen[s])
            damaged();
        seen[s] = true;
        const qsizetype at = mini ? qsizetype(s) * unit : sectorOffset(s);
        if (at >= source.size())
            damaged();
        // The last sector of a file may be cut short.
        out.append(source.constData() + at, qMin<qsizetype>(unit, source.size() - at));
        s = table[s];
    }
    if (size >= 0) {
        if (out.size() < size)
            damaged();
        out.truncate(size);
    }
    return out;
}
