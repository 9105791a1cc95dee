#include "app/archive.h"

#include "app/backupkey.h"
#include "data/codepage.h"
#include "data/rutin.h"
#include "data/safefile.h"
#include "data/safetree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QtEndian>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>
#include <zlib.h>

namespace zk {

namespace {

constexpr qint64 kChunk = 256 * 1024;
// Limits no real archive comes near; a larger value is damage, not data.
constexpr quint32 kMaxEntries = 10'000'000;
constexpr quint32 kMaxNameLength = 4096;

// Chart symbols shipped in every home: not the surgery's data.
const QStringList kChartSymbols{"AMALGAM.BMP",  "CORONA.BMP", "FOGBEL.BMP", "FOGHIANY.BMP",
                                "PROTESIS.BMP", "TOMOTT.BMP", "TOROLVE.JPG"};
const QStringList kPictureSuffixes{"gif", "pcx", "ani", "jpg", "jpeg", "bmp", "ico", "emf", "wmf"};

bool isPatientPicture(const QFileInfo& f) {
    if (kChartSymbols.contains(f.fileName().toUpper())) return false;
    if (kPictureSuffixes.contains(f.suffix().toLower())) return true;
    // The pictures window names its copies with a number and the original's extension (".png",
    // ".jpe", "3repo"): they are patients' pictures whatever the extension.
    return !f.fileName().isEmpty() && f.fileName()[0].isDigit();
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// One block of an entry: its input, the 32 KiB before it (the window the block may refer back to),
// and what it compresses to, ending on a byte boundary (sync flush), or closing the entry's stream.
// The entry's header goes before its first block.
struct Block {
    QByteArray head;
    QByteArray in;
    QByteArray dictionary;
    bool first = false, last = false;
    QByteArray out;
    uLong adler = 1;
    bool ok = true;
};

constexpr qint64 kBlock = 128 * 1024;
constexpr int kWindow = 32 * 1024;

// Raw deflate at the maximum level (the zlib header and check value are the entry's), set up once
// per compressing thread and reset for every block.
class BlockDeflater {
  public:
    BlockDeflater() {
        m_ok = deflateInit2(&m_z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater() {
        if (m_ok) deflateEnd(&m_z);
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    void run(Block& b) {
        b.ok = m_ok && deflateReset(&m_z) == Z_OK;
        if (!b.ok) return;
        if (!b.dictionary.isEmpty())
            deflateSetDictionary(&m_z, reinterpret_cast<const Bytef*>(b.dictionary.constData()),
                                 uInt(b.dictionary.size()));
        b.out.resize(qsizetype(deflateBound(&m_z, uLong(b.in.size())) + 16));
        m_z.next_in = reinterpret_cast<Bytef*>(b.in.data());
        m_z.avail_in = uInt(b.in.size());
        m_z.next_out = reinterpret_cast<Bytef*>(b.out.data());
        m_z.avail_out = uInt(b.out.size());
        const int rc = deflate(&m_z, b.last ? Z_FINISH : Z_SYNC_FLUSH);
        b.ok = b.last ? rc == Z_STREAM_END : rc == Z_OK && m_z.avail_in == 0;
        b.out.resize(b.out.size() - qsizetype(m_z.avail_out));
        b.adler = adler32(1, reinterpret_cast<const Bytef*>(b.in.constData()), uInt(b.in.size()));
    }

  private:
    z_stream m_z{};
    bool m_ok = false;
};

// Compresses the entries' bytes at the maximum level, each entry one zlib stream. The streams are
// made of blocks of 128 KiB, each with the 32 KiB before it as its window and ending on a byte
// boundary, so that together they are one stream any inflater reads; an entry's check value is
// combined from its blocks'. One compressing thread per core takes the blocks in turn while this
// thread reads the next ones and writes the finished ones in their order.
class BlockWriter {
  public:
    BlockWriter(QIODevice& out, qint64 total, const ArchiveProgress& progress)
        : m_out(out), m_total(total), m_progress(progress),
          m_slots(qMax(1, QThread::idealThreadCount()) * 16) {
        for (int t = 0; t < qMax(1, QThread::idealThreadCount()); ++t)
            m_threads.emplace_back([this] { compress(); });
    }
    ~BlockWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // One entry: its header, then its bytes, as many as stated in the header.
    bool add(const QByteArray& head, QIODevice& in, qint64 size, const QString& inName, QString* error) {
        QByteArray window;
        qint64 read = 0;
        bool last = false;
        for (bool first = true; !last; first = false) {
            // A full ring: the older half is written at once, so that this thread waits seldom.
            if (m_read - m_written == qint64(m_slots.size()) &&
                !writeUpTo(m_written + qint64(m_slots.size()) / 2, error))
                return false;
            Block& b = m_slots[size_t(m_read % qint64(m_slots.size()))];
            b.head = first ? head : QByteArray();
            b.first = first;
            b.in.resize(kBlock);
            const qint64 got = in.read(b.in.data(), kBlock);
            if (got < 0) return fail(error, QStringLiteral("Olvasási hiba: %1").arg(inName));
            b.in.resize(got);
            read += got;
            // A short block is the end of the file and closes the stream.
            last = b.last = got < kBlock;
            b.dictionary = window;
            window = got >= kWindow ? b.in.right(kWindow) : (window + b.in).right(kWindow);
            if (last && read != size)
                return fail(error,
                            QStringLiteral("A fájl mérete mentés közben megváltozott: %1").arg(inName));
            {
                std::lock_guard lock(m_mutex);
                ++m_read;
            }
            m_wake.notify_one();
        }
        return true;
    }

    // Writes every block still held.
    bool finish(QString* error) { return writeUpTo(m_read, error); }

  private:
    void compress() {
        BlockDeflater deflater;
        for (;;) {
            qint64 seq;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_taken < m_read; });
                if (m_stop) return;
                seq = m_taken++;
            }
            compressOne(seq, deflater);
        }
    }

    void compressOne(qint64 seq, BlockDeflater& deflater) {
        deflater.run(m_slots[size_t(seq % qint64(m_slots.size()))]);
        bool wake;
        {
            std::lock_guard lock(m_mutex);
            m_finished.insert(seq);
            while (m_finished.remove(m_doneUpTo))
                ++m_doneUpTo;
            wake = m_doneUpTo >= m_needed;
        }
        if (wake) m_done.notify_one();
    }

    // Waits for the blocks before number end and writes them.
    bool writeUpTo(qint64 end, QString* error) {
        // While the blocks are not ready, this thread compresses the next ones too.
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_doneUpTo >= end) break;
            if (m_taken < m_read) {
                const qint64 seq = m_taken++;
                lock.unlock();
                compressOne(seq, m_deflater);
                continue;
            }
            m_needed = end;
            m_done.wait(lock, [&] { return m_doneUpTo >= end || m_taken < m_read; });
            m_needed = std::numeric_limits<qint64>::max();
        }
        for (; m_written < end; ++m_written) {
            const Block& b = m_slots[size_t(m_written % qint64(m_slots.size()))];
            if (!b.ok) return fail(error, QStringLiteral("A tömörítő nem indítható."));
            if (b.first) {
                m_adler = b.adler;
                write(b.head + QByteArray("\x78\xda", 2)); // the zlib header of the maximum level
            } else {
                m_adler = adler32_combine(m_adler, b.adler, z_off_t(b.in.size()));
            }
            write(b.out);
            if (b.last) {
                QByteArray check(4, Qt::Uninitialized);
                qToBigEndian<quint32>(quint32(m_adler), check.data());
                write(check);
            }
            m_bytes += b.in.size();
            if (m_failed) return fail(error, QStringLiteral("Írási hiba: %1").arg(m_out.errorString()));
        }
        if (m_progress) m_progress(m_bytes, m_total);
        return true;
    }

    void write(const QByteArray& bytes) {
        if (!m_failed && m_out.write(bytes) != bytes.size()) m_failed = true;
    }

    QIODevice& m_out;
    qint64 m_total;
    ArchiveProgress m_progress;
    std::vector<Block> m_slots; // block n in slot n % size
    std::vector<std::thread> m_threads;
    BlockDeflater m_deflater; // this thread's
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    // Blocks by their number: read up to m_read, taken for compression up to m_taken, compressed up
    // to m_doneUpTo (the ones after it already compressed in m_finished), written up to m_written;
    // the writer waits for m_needed.
    qint64 m_read = 0, m_taken = 0, m_doneUpTo = 0, m_written = 0;
    qint64 m_needed = std::numeric_limits<qint64>::max();
    QSet<qint64> m_finished;
    bool m_stop = false;
    uLong m_adler = 1;
    qint64 m_bytes = 0;
    bool m_failed = false;
};

// Reads an archive entry by entry; the bytes after a stream's end stay buffered for the next one.
class Reader {
  public:
    explicit Reader(const QString& path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::ReadOnly); }
    qint64 fileSize() const { return m_file.size(); }
    qint64 position() const { return m_file.pos() - (m_buf.size() - m_pos); }

    bool readU32(quint32* v) {
        QByteArray b;
        if (!readExact(4, &b)) return false;
        *v = qFromLittleEndian<quint32>(b.constData());
        return true;
    }
    bool readExact(qint64 n, QByteArray* out) {
        out->clear();
        while (out->size() < n) {
            if (m_pos >= m_buf.size() && !fill()) return false;
            const qint64 take = qMin<qint64>(n - out->size(), m_buf.size() - m_pos);
            out->append(m_buf.constData() + m_pos, take);
            m_pos += take;
        }
        return true;
    }
    bool atEnd() {
        if (m_pos < m_buf.size()) return false;
        return !fill();
    }

    enum class Inflate { Ok, Truncated, Corrupt, TooLong, TooShort, WriteError };
    // Inflates one zlib stream into sink (when given); it must hold exactly size bytes.
    Inflate inflateTo(QIODevice* sink, quint32 size, const std::function<void(qint64)>& advanced) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return Inflate::Corrupt;
        QByteArray outBuf(int(kChunk), Qt::Uninitialized);
        qint64 written = 0;
        Inflate result = Inflate::Ok;
        bool outputFull = false; // zlib may still hold output without needing more input
        for (;;) {
            if (m_pos >= m_buf.size() && !outputFull && !fill()) {
                result = Inflate::Truncated;
                break;
            }
            z.next_in = reinterpret_cast<Bytef*>(m_buf.data() + m_pos);
            z.avail_in = uInt(m_buf.size() - m_pos);
            z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            z.avail_out = uInt(kChunk);
            const int rc = inflate(&z, Z_NO_FLUSH);
            m_pos = m_buf.size() - z.avail_in;
            const qint64 have = kChunk - z.avail_out;
            outputFull = z.avail_out == 0;
            if (rc == Z_BUF_ERROR && have == 0 && z.avail_in == 0) continue; // needs input after all
            if (rc != Z_OK && rc != Z_STREAM_END) {
                result = Inflate::Corrupt;
                break;
            }
            written += have;
            if (written > size) {
                result = Inflate::TooLong;
                break;
            }
            if (sink && sink->write(outBuf.constData(), have) != have) {
                result = Inflate::WriteError;
                break;
            }
            if (advanced && have > 0) advanced(have);
            if (rc == Z_STREAM_END) {
                if (written != size) result = Inflate::TooShort;
                break;
            }
        }
        inflateEnd(&z);
        return result;
    }

  private:
    bool fill() {
        m_buf = m_file.read(kChunk);
        m_pos = 0;
        return !m_buf.isEmpty();
    }
    QFile m_file;
    QByteArray m_buf;
    qint64 m_pos = 0;
};

QString damaged(int index) {
    return QStringLiteral("A mentés fájl sérült vagy hiányos (%1. bejegyzés).").arg(index);
}

// Walks every entry. sinkFor gives the device an entry's bytes go to (null: only checked).
bool readEntries(const QString& archivePath, QString* error, const ArchiveProgress& progress,
                 const std::function<bool(int index, const QString& name, quint32 size, QIODevice** sink,
                                          QString* error)>& sinkFor,
                 const std::function<bool(QIODevice*)>& finish) {
    Reader r(archivePath);
    if (!r.open()) return fail(error, QStringLiteral("A mentés fájl nem nyitható meg: %1").arg(archivePath));
    const qint64 total = r.fileSize();
    quint32 count = 0;
    if (!r.readU32(&count) || count > kMaxEntries) return fail(error, damaged(0));
    for (quint32 i = 1; i <= count; ++i) {
        quint32 nameLength = 0, size = 0;
        QByteArray raw;
        if (!r.readU32(&nameLength) || nameLength == 0 || nameLength > kMaxNameLength ||
            !r.readExact(nameLength, &raw) || !r.readU32(&size))
            return fail(error, damaged(int(i)));
        const QString name = fromCp1250(raw);
        QIODevice* sink = nullptr;
        if (!sinkFor(int(i), name, size, &sink, error)) return false;
        const Reader::Inflate rc = r.inflateTo(sink, size, [&](qint64) {
            if (progress) progress(r.position(), total);
        });
        if (rc == Reader::Inflate::WriteError)
            return fail(error, QStringLiteral("Nem sikerült kiírni: %1").arg(name));
        if (rc == Reader::Inflate::TooLong || rc == Reader::Inflate::TooShort)
            return fail(error,
                        QStringLiteral("A mentés „%1” bejegyzésének mérete nem egyezik a tárolt mérettel.")
                            .arg(name));
        if (rc != Reader::Inflate::Ok) return fail(error, damaged(int(i)));
        if (sink && finish && !finish(sink))
            return fail(error, QStringLiteral("Nem sikerült kiírni: %1").arg(name));
    }
    // A count smaller than the entries leaves bytes behind: the archive is not what it claims.
    if (!r.atEnd()) return fail(error, damaged(int(count) + 1));
    if (progress) progress(total, total);
    return true;
}

} // namespace

void restrictToOwner(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString reportEntryName(const QString& path) {
    // The folder in the archive's own spelling, with "\" separators.
    QString folder = QFileInfo(path).absolutePath();
    folder.replace(u'/', u'\\');
    return folder.right(6) + u'\\' + QFileInfo(path).fileName();
}

QVector<ArchiveItem> archiveItems(const QString& databasePath, const QString& programDir) {
    QVector<ArchiveItem> items;
    items.push_back({databasePath, QFileInfo(databasePath).fileName()});
    const QDir images(QDir(programDir).filePath(QStringLiteral("Images")));
    if (images.exists()) {
        for (const QFileInfo& f : images.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            if (isPatientPicture(f)) items.push_back({f.absoluteFilePath(), f.fileName().toUpper()});
    }
    QStringList reports;
    FindFilesRecursive(reports, QDir(programDir).filePath(QStringLiteral("Jelentesek")),
                       QStringLiteral("*.txt"));
    for (const QString& p : reports)
        items.push_back({QDir::fromNativeSeparators(p), reportEntryName(p)});
    return items;
}

QString archiveFileName(const QDateTime& now) {
    QString stamp = now.date().toString(QStringLiteral("yyyy.MM.dd.")).trimmed() + u'_' +
                    now.time().toString(QStringLiteral("H:mm:ss")).trimmed();
    stamp.replace(u':', u'_');
    stamp.replace(u'.', u'_');
    return QStringLiteral("mentes_") + stamp + QStringLiteral(".ment");
}

bool ArchiveWrite(const QVector<ArchiveItem>& items, const QString& archivePath, QString* error,
                  const ArchiveProgress& progress) {
    if (items.isEmpty()) return true;
    qint64 total = 0;
    for (const ArchiveItem& it : items)
        total += it.path.isEmpty() ? it.bytes.size() : QFileInfo(it.path).size();
    // Private from its first byte, under a temporary name until it is complete and on the disk.
    SafeFile out(archivePath);
    QString reason;
    if (!out.open(&reason))
        return fail(error, QStringLiteral("A mentés fájl nem hozható létre: %1").arg(reason));
    out.write(le32(quint32(items.size())));
    BlockWriter writer(out, total, progress);
    for (const ArchiveItem& it : items) {
        QFile file(it.path);
        QBuffer buffer;
        buffer.setData(it.bytes);
        QIODevice& in = it.path.isEmpty() ? static_cast<QIODevice&>(buffer) : file;
        if (!in.open(QIODevice::ReadOnly))
            return fail(error,
                        QStringLiteral("A fájl nem olvasható: %1").arg(QDir::toNativeSeparators(it.path)));
        const qint64 size = in.size();
        QChar bad;
        const std::optional<QByteArray> name = toCp1250(it.name, &bad);
        if (!name || size > qint64(0xFFFFFFFFu))
            return fail(
                error,
                !name ? QStringLiteral("A(z) „%1” fájl neve nem menthető (%2 karakter).").arg(it.name, bad)
                      : QStringLiteral("A fájl túl nagy a mentéshez: %1").arg(it.name));
        const QByteArray head = le32(quint32(name->size())) + *name + le32(quint32(size));
        const bool packed = writer.add(head, in, size, it.path.isEmpty() ? it.name : it.path, error);
        // A full disk shows at the write that failed; commit() below reports it.
        if (out.failed()) break;
        if (!packed) return false;
    }
    if (!out.failed() && !writer.finish(error) && !out.failed()) return false;
    if (!out.commit(&reason)) return fail(error, QStringLiteral("A mentés fájl nem írható: %1").arg(reason));
    return true;
}

QString restoreTarget(const QString& entryName) {
    if (entryName == QLatin1String("fogadat.dat")) return QStringLiteral("Data/fogadat.dat");
    // No other separator, no drive or stream colon, no control characters.
    for (const QChar c : entryName)
        if (c == u'/' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    const QStringList parts = entryName.split(u'\\');
    for (const QString& p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..")) return {};
    if (entryName.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0) {
        if (parts.size() != 1) return {};
        return QStringLiteral("Images/") + entryName;
    }
    return QStringLiteral("Jelentesek/") + parts.join(u'/');
}

qint64 restoreSizeLimit(qint64 archiveSize) {
    // Encrypted databases and pictures hardly compress, report files some ten to one; a floor keeps
    // small archives of text files restorable.
    constexpr qint64 kRatio = 100;
    constexpr qint64 kFloor = 64LL * 1024 * 1024;
    return qMax(kFloor, archiveSize * kRatio);
}

bool ArchiveList(const QString& archivePath, QVector<ArchiveEntry>* entries, QString* error) {
    entries->clear();
    return readEntries(archivePath, error, {},
                       [&](int, const QString& name, quint32 size, QIODevice**, QString*) {
                           entries->push_back({name, size});
                           return true;
                       },
                       {});
}

namespace {
const QString kStaging = QStringLiteral(".visszaallitas");
constexpr qsizetype kMaxKeyEntry = 4096;

QString megabytes(qint64 bytes) {
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}
} // namespace

RestoreStaging::RestoreStaging(const QString& archivePath, const QString& targetDir)
    : m_archive(archivePath), m_target(QDir(targetDir).absolutePath()) {}

RestoreStaging::~RestoreStaging() {
    cleanUp();
}

void RestoreStaging::cleanUp() {
    if (m_open) {
        SafeTree tree(m_target);
        if (tree.isOpen()) tree.removeAll(kStaging);
        m_open = false;
    }
    m_staged.clear();
    if (!m_placed) {
        for (const QString& folder : m_createdFolders)
            QDir().rmdir(folder);
        m_createdFolders.clear();
    }
}

bool RestoreStaging::stage(const QString& relative, QFile* file, QString* error) {
    SafeTree tree(m_target);
    const QString name = kStaging + u'/' + QString::number(m_staged.size() + 1);
    if (!tree.createFile(name, file)) return fail(error, tree.error());
    m_staged.push_back({name, relative});
    return true;
}

bool RestoreStaging::unpack(QString* error, const ArchiveProgress& progress) {
    cleanUp();
    for (QString d = m_target; !QFileInfo(d).exists(); d = QFileInfo(d).absolutePath())
        m_createdFolders << d;
    if (!makePrivateDir(m_target))
        return fail(
            error,
            QStringLiteral("A cél könyvtár nem hozható létre: %1").arg(QDir::toNativeSeparators(m_target)));
    {
        SafeTree tree(m_target);
        // A folder of that name is what a killed restore left: its copies of the data go first, with
        // the random-named ones of older versions.
        bool cleared = tree.isOpen() && tree.removeAll(kStaging);
        for (const QString& old : QDir(m_target).entryList({kStaging + QStringLiteral("-*")},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
            cleared = cleared && tree.removeAll(old);
        if (!cleared || !tree.makeFolders(kStaging)) {
            fail(error, !tree.error().isEmpty() ? tree.error()
                                                : QStringLiteral("A cél könyvtárba nem lehet írni: %1")
                                                      .arg(QDir::toNativeSeparators(m_target)));
            cleanUp();
            return false;
        }
    }
    m_open = true;
    const qint64 archiveSize = QFileInfo(m_archive).size();
    const qint64 limit = restoreSizeLimit(archiveSize);
    const qint64 freeSpace = QStorageInfo(m_target).bytesAvailable();
    qint64 unpacked = 0;
    QFile current;
    QBuffer keyBuffer;
    m_keyEntry.clear();
    const bool read = readEntries(
        m_archive, error, progress,
        [&](int, const QString& name, quint32 size, QIODevice** sink, QString* err) {
            if (name == keyEntryName()) {
                if (size > kMaxKeyEntry)
                    return fail(err, QStringLiteral("A mentés kulcs bejegyzése sérült."));
                keyBuffer.close();
                keyBuffer.setData(QByteArray());
                keyBuffer.open(QIODevice::WriteOnly);
                *sink = &keyBuffer;
                return true;
            }
            const QString rel = restoreTarget(name);
            if (rel.isEmpty())
                return fail(err,
                            QStringLiteral("A mentés nem megengedett fájlnevet tartalmaz: „%1”").arg(name));
            // Checked before a byte of the entry is written: a bomb is refused, not unpacked.
            unpacked += size;
            if (unpacked > limit)
                return fail(err,
                            QStringLiteral("A mentés kicsomagolva legalább %1 MB lenne, %2 MB-os mentésből: "
                                           "ez nem valódi mentés, nem állítható vissza.")
                                .arg(megabytes(unpacked), megabytes(archiveSize)));
            if (freeSpace >= 0 && unpacked > freeSpace)
                return fail(err,
                            QStringLiteral("Nincs elég szabad hely a cél könyvtárban: a mentés kicsomagolva "
                                           "legalább %1 MB, szabad %2 MB.")
                                .arg(megabytes(unpacked), megabytes(freeSpace)));
            current.close();
            if (!stage(rel, &current, err)) return false;
            *sink = &current;
            return true;
        },
        [&](QIODevice* sink) {
            if (sink == &keyBuffer) {
                m_keyEntry = keyBuffer.data();
                keyBuffer.close();
                return true;
            }
            const bool flushed =
                current.flush() && current.error() == QFileDevice::NoError && SafeTree::syncFile(current);
            current.close();
            return flushed;
        });
    if (!read) {
        cleanUp();
        return false;
    }
    return true;
}

QString RestoreStaging::stagedDatabase() const {
    // The last entry of a name wins, as it does when the entries take their places.
    for (auto it = m_staged.crbegin(); it != m_staged.crend(); ++it)
        if (it->relative == QLatin1String("Data/fogadat.dat")) return m_target + u'/' + it->file;
    return {};
}

bool RestoreStaging::addFile(const QString& relative, const QByteArray& bytes, QString* error) {
    if (!m_open) return fail(error, QStringLiteral("Nincs kicsomagolt mentés."));
    QFile f;
    if (!stage(relative, &f, error)) return false;
    if (f.write(bytes) != bytes.size() || !f.flush() || !SafeTree::syncFile(f))
        return fail(error, QStringLiteral("Nem sikerült kiírni: %1").arg(relative));
    return true;
}

bool RestoreStaging::place(QString* error) {
    if (!m_open) return fail(error, QStringLiteral("Nincs kicsomagolt mentés."));
    SafeTree tree(m_target);
    // Every way is checked before anything moves: a refusal leaves the target as it was.
    for (const Staged& s : m_staged)
        if (!tree.canPlaceFile(s.relative)) {
            fail(error, tree.error());
            cleanUp();
            return false;
        }
    for (const Staged& s : m_staged)
        if (!tree.moveFile(s.file, s.relative)) {
            fail(error, tree.error());
            cleanUp();
            return false;
        }
    m_placed = true;
    cleanUp();
    return true;
}

bool ArchiveRestore(const QString& archivePath, const QString& targetDir, QString* error,
                    const ArchiveProgress& progress) {
    RestoreStaging staging(archivePath, targetDir);
    return staging.unpack(error, progress) && staging.place(error);
}

} // namespace zk
