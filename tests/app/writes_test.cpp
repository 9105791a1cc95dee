// Every file writer of the program run as its own process against a full disk and killed at
// random points. Whatever happens, each file it writes holds either its old content or a complete new
// one, nothing of a failed or killed run is left behind once the next run is done, and a failure ends
// with a non-zero exit status. Then each writer once more under umask 022: what it writes is private.
//
// The writers are rows of one table (writers()): a new writer is one more row.
#include "app/backupkey.h"
#include "data/db.h"
#include "data/ini.h"
#include "fixtures.h"
#include "report_fixtures.h"
#include "testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable QString values in failure output.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace zk;
using namespace zk::test;

namespace {

// ---- the bench: root/home (a home), root/out (folders the user chose), root/tmp (TMPDIR)

struct Bench {
    QString root;
    QString home() const { return root + QStringLiteral("/home"); }
    QString at(const QString& rel) const { return root + u'/' + rel; }
};

// The table names programs; they are found beside the test when it runs.
QString ctl() {
    return QStringLiteral("zelkorctl");
}
QString child() {
    return QStringLiteral("zelkor_writer_child");
}
QString programPath(const QString& name) {
    return binDir() + u'/' + name;
}

// A picture that is copied in; it lies outside the bench, so that it takes no room there.
QString pictureSource() {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rontgen.jpg"));
    if (!QFileInfo::exists(path)) {
        QByteArray bytes;
        for (int i = 0; i < 300000; ++i)
            bytes.append(char(i % 251));
        writeBytes(path, bytes);
    }
    return path;
}

using Verdict = QString; // empty: fine

// A command's database opens with the key its settings hold and reads back whole.
Verdict databaseOpens(const Bench& b) {
    QProcess p;
    p.start(programPath(ctl()), {QStringLiteral("--home"), b.home(), QStringLiteral("sql"),
                                 QStringLiteral("PRAGMA integrity_check")});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() == 0 && out.contains(QStringLiteral("\nok"))) return {};
    return QStringLiteral("the database does not open: ") + QString::fromUtf8(p.readAllStandardError());
}

bool pdfComplete(const QByteArray& c) {
    return c.startsWith("%PDF") && c.trimmed().endsWith("%%EOF");
}
bool zipComplete(const QByteArray& c) {
    return c.size() >= 22 && c.startsWith("PK") && c.mid(c.size() - 22, 4) == QByteArray("PK\x05\x06", 4);
}

// ---- the writers

enum class Check {
    Exact,    // the old content or exactly what a clean run writes
    Pdf,      // the old content or a PDF with its end
    Zip,      // the old content or a zip with its closing record
    Database, // the home's database opens with its key (the old file or the new one, never neither)
    NewFiles, // a folder whose new files each equal the picture's source
};

struct Target {
    QString rel;
    Check check;
};

struct Writer {
    const char* name;
    QString program;  // zelkorctl or the writer child
    QStringList args; // "@" stands for the bench's root
    QByteArray input; // standard input
    QVector<Target> targets;
};

QStringList withRoot(const QStringList& args, const Bench& b) {
    QStringList out;
    for (const QString& a : args)
        out << (a == QLatin1String("PICTURE") ? pictureSource()
                                              : QString(a).replace(QStringLiteral("@"), b.root));
    return out;
}

const QStringList kReportArgs{"--home", "@/home",  "report", "--month",   "202611", "--intezet",
                              "M092",   "--orvos", "12345",  "--rendelo", "*"};

QVector<Writer> writers() {
    const QString longValue = QString(4000, u'é');
    QVector<Writer> w{
        {"settings",
         ctl(),
         {"--home", "@/home", "setting", "Egyeb", "proba"},
         longValue.toUtf8() + '\n',
         {{"home/Zelkor.ini", Check::Exact}}},
        {"rekey", ctl(), {"--home", "@/home", "rekey"}, {}, {{"home/Data/fogadat.dat", Check::Database}}},
        {"compact", ctl(), {"--home", "@/home", "compact"}, {}, {{"home/Data/fogadat.dat", Check::Database}}},
        {"report", ctl(), kReportArgs, {}, {{"home/Jelentesek/202611/FM09211.txt", Check::Exact}}},
        {"report copy",
         ctl(),
         kReportArgs + QStringList{"--cel", "@/out"},
         {},
         {{"home/Jelentesek/202611/FM09211.txt", Check::Exact},
          {"out/FM09211.txt", Check::Exact},
          {"out/Kisero/FKJM09211.txt", Check::Exact}}},
        {"merge",
         ctl(),
         {"--home", "@/home", "merge", "--cel", "@/out/egyesitett", "@/out/be/FM09210.txt",
          "@/out/be/FM09211.txt"},
         {},
         {{"out/egyesitett/FM09211.txt", Check::Exact}}},
        {"workbook",
         child(),
         {"@/home", "workbook", "@/out/ellenorzes.xlsx"},
         {},
         {{"out/ellenorzes.xlsx", Check::Zip}}},
        {"picture", child(), {"@/home", "picture", "PICTURE"}, {}, {{"home/Images", Check::NewFiles}}},
        {"download",
         child(),
         {"@/home", "download", "@/out/letoltes"},
         {},
         {{"out/letoltes/TRK-B_csatolmany-1", Check::Exact},
          {"out/letoltes/TRK-B_csatolmany-2", Check::Exact}}},
        {"prescription preview",
         child(),
         {"@/home", "recept", "@/home/recept_elonezet.pdf"},
         {},
         {{"home/recept_elonezet.pdf", Check::Pdf}}},
    };
    for (const char* format : {"pdf", "html", "rtf", "txt"})
        w.push_back(
            {"print",
             child(),
             {"@/home", "print", QString::fromLatin1(format), QStringLiteral("@/out/lista.") + format},
             {},
             {{QStringLiteral("out/lista.") + format,
               QLatin1String(format) == QLatin1String("pdf") ? Check::Pdf : Check::Exact}}});
    return w;
}

std::string label(const Writer& w) {
    return w.name + (w.targets.size() == 1 ? " -> " + w.targets[0].rel.toStdString() : std::string());
}

// ---- the seed: one home with a month of cases, and the old files every writer replaces

struct Seed {
    QTemporaryDir dir;
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString report() const { return dir.filePath(QStringLiteral("FM09211.txt")); }
};

// Copies a home; its settings name its database by full path, which then points into the copy.
bool copyHome(const QString& from, const QString& to) {
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    if (!cp.waitForFinished(60000) || cp.exitCode() != 0) return false;
    const QString ini = to + QStringLiteral("/Zelkor.ini");
    return writeBytes(ini,
                      readBytes(ini).replace(QFile::encodeName(from + u'/'), QFile::encodeName(to + u'/')));
}

Seed& seed() {
    static Seed* s = [] {
        auto* s = new Seed;
        TestHome home(true, Database::Mode::Shared, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                      TestEngine::File);
        Database& db = home.db();
        {
            Transaction t(db);
            insertDoctor(db, "12345", "Dr Fog Elek");
            insertSurgery(db, "123456789", "Fogászat Kispest");
            db.exec("INSERT INTO Intezet (kod, nev) VALUES ('M092', 'Minta Fogászat Kft.')");
            PatientRow pr;
            const qlonglong patient = insertPatient(db, pr);
            setFields(db, "Betegtorzs", "Azonosito", patient, {{"megj", "figyelendő"}});
            for (int day = 0; day < 600; ++day) {
                CaseRow c;
                c.betegId = patient;
                c.felvDatum = QStringLiteral("2026.11.%1.").arg(1 + day % 30, 2, 10, QLatin1Char('0'));
                ProcedureRow p;
                p.esetId = insertCase(db, c);
                for (int k = 0; k < 4; ++k)
                    insertProc(db, p);
            }
            t.commit();
        }
        QString error;
        EXPECT_TRUE(SetBackupPassphrase(QStringLiteral("mentesi-jelszo-2026"), &error))
            << error.toStdString();
        IniWrite("QEBellenorzes", "kezdet", "2026.11.01.");
        IniWrite("QEBellenorzes", "veg", "2026.11.30.");
        IniWrite("QEBellenorzes", "TAJ", PatientRow().taj);
        db.close();
        EXPECT_TRUE(copyHome(home.path(), s->home()));
        // A report written by the program serves as the input of the merge.
        QProcess p;
        p.start(programPath(ctl()), withRoot(kReportArgs, {s->dir.path()}));
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QFile::rename(s->home() + "/Jelentesek/202611/FM09211.txt", s->report()));
        QDir(s->home() + "/Jelentesek/202611").removeRecursively();
        return s;
    }();
    return *s;
}

// The old files: what each writer must keep whole when it fails.
const QVector<std::pair<const char*, QByteArray>> kOldFiles{
    {"home/Jelentesek/202611/FM09211.txt", "régi jelentés\r\n"},
    {"home/Jelentesek/202611/Kisero/FKJM09211.txt", "kísérőjegyzék\r\n"},
    {"out/FM09211.txt", "régi másolat\r\n"},
    {"out/Kisero/FKJM09211.txt", "régi kísérőjegyzék\r\n"},
    {"out/ellenorzes.xlsx", "régi munkafüzet"},
    {"out/lista.pdf", "régi"},
    {"out/lista.html", "régi"},
    {"out/lista.rtf", "régi"},
    {"out/lista.txt", "régi"},
    {"home/recept_elonezet.pdf", "régi"},
    {"out/letoltes/TRK-B_csatolmany-1", "régi hibalista"},
    {"out/letoltes/TRK-B_csatolmany-2", "régi"},
};

void layOut(const Bench& b) {
    ASSERT_TRUE(copyHome(seed().home(), b.home()));
    ASSERT_TRUE(QDir().mkpath(b.at("tmp")));
    ASSERT_TRUE(QDir().mkpath(b.at("out/egyesitett"))); // the merge writes a new file only
    ASSERT_TRUE(writeBytes(b.at("out/be/FM09211.txt"), readBytes(seed().report())));
    ASSERT_TRUE(writeBytes(b.at("out/be/FM09210.txt"), readBytes(seed().report())));
    for (const auto& [rel, bytes] : kOldFiles)
        ASSERT_TRUE(writeBytes(b.at(QString::fromUtf8(rel)), bytes));
}

// Every file and folder under the bench (relative), but the filler of a full disk.
QStringList entries(const Bench& b) {
    QStringList out;
    QDirIterator it(b.root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(b.root).relativeFilePath(it.next());
        if (rel != QLatin1String(".toltelek")) out << rel;
    }
    out.sort();
    return out;
}

struct Outcome {
    int code = -1;
    bool killed = false;
    QString err;
    qint64 ms = 0;
};

// Runs a writer; killAfterMs >= 0 kills it (SIGKILL) that long after its start. fileLimit > 0 caps
// the size of every file it writes (a full disk where no file system can be mounted).
Outcome run(const Writer& w, const Bench& b, int killAfterMs = -1, rlim_t fileLimit = 0) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), b.at("tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    static QTemporaryDir pki; // the test service's certificates, outside the bench
    env.insert(QStringLiteral("ZELKOR_WRITES_PKI"), pki.path());
    // A session has its runtime folder; without one Qt would make it in TMPDIR.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    if (fileLimit > 0)
        p.setChildProcessModifier([fileLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit l{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &l);
        });
    QElapsedTimer t;
    t.start();
    p.start(programPath(w.program), withRoot(w.args, b));
    Outcome r;
    if (!p.waitForStarted(30000)) return r;
    if (!w.input.isEmpty()) {
        p.write(w.input);
        p.closeWriteChannel();
    }
    if (killAfterMs >= 0 && !p.waitForFinished(killAfterMs)) {
        p.kill();
        r.killed = true;
    }
    p.waitForFinished(180000);
    r.ms = t.elapsed();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What a clean run writes under each target: the reference that "complete" is measured against.
struct Reference {
    QHash<QString, QByteArray> bytes;
    qint64 ms = 0;
    qint64 written = 0; // bytes of all targets
};

// A file's bytes with the bench's root written "@" (settings name folders by full path); none for a
// file that is not there.
using Content = std::optional<QByteArray>;
Content content(const QString& root, const QString& rel) {
    const QString path = root + u'/' + rel;
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return readBytes(path).replace(QFile::encodeName(root), "@");
}

const Reference& reference(const Writer& w) {
    static QHash<QString, Reference> done;
    const QString key = QString::fromStdString(label(w));
    if (done.contains(key)) return done[key];
    QTemporaryDir dir;
    const Bench b{dir.path()};
    layOut(b);
    const Outcome r = run(w, b);
    EXPECT_EQ(r.code, 0) << label(w) << ": " << r.err.toStdString();
    Reference ref;
    ref.ms = r.ms;
    for (const Target& t : w.targets) {
        ref.bytes[t.rel] = content(b.root, t.rel).value_or(QByteArray());
        ref.written +=
            QFileInfo(b.at(t.rel)).isDir() ? QFileInfo(pictureSource()).size() : ref.bytes[t.rel].size();
    }
    return done[key] = ref;
}

Content oldContent(const QString& rel) {
    for (const auto& [r, bytes] : kOldFiles)
        if (rel == QString::fromUtf8(r)) return bytes;
    return content(seed().dir.path(), rel);
}

// Each target holds its old content or a complete new one.
Verdict targetsWhole(const Writer& w, const Bench& b, const Reference& ref, const QStringList& before) {
    for (const Target& t : w.targets) {
        const QString path = b.at(t.rel);
        const Content now = content(b.root, t.rel);
        bool whole = now == oldContent(t.rel);
        switch (t.check) {
        case Check::Exact:
            whole = whole || now == ref.bytes[t.rel];
            break;
        case Check::Pdf:
            whole = whole || (now && pdfComplete(*now));
            break;
        case Check::Zip:
            whole = whole || (now && zipComplete(*now));
            break;
        case Check::Database:
            if (const Verdict v = databaseOpens(b); !v.isEmpty()) return t.rel + u' ' + v;
            whole = true;
            break;
        case Check::NewFiles:
            whole = true;
            for (const QString& f : QDir(path).entryList(QDir::Files | QDir::Hidden))
                if (!before.contains(t.rel + u'/' + f) &&
                    readBytes(path + u'/' + f) != readBytes(pictureSource()))
                    return t.rel + u'/' + f + QStringLiteral(" is not a whole copy");
            break;
        }
        if (!whole)
            return t.rel +
                   QStringLiteral(" holds %1 bytes, neither old nor complete").arg(now.value_or("").size());
    }
    return {};
}

// Nothing new under the bench but the targets (and, for a folder target, its new files).
Verdict noLeftovers(const Writer& w, const Bench& b, const QStringList& before) {
    QStringList extra;
    for (const QString& e : entries(b)) {
        if (before.contains(e)) continue;
        bool target = false;
        for (const Target& t : w.targets)
            target = target || e == t.rel || (t.check == Check::NewFiles && QFileInfo(e).path() == t.rel);
        // Folders on the way to a target appear with it.
        for (const Target& t : w.targets)
            target = target || t.rel.startsWith(e + u'/');
        if (!target) extra << e;
    }
    return extra.isEmpty() ? Verdict() : QStringLiteral("left behind: ") + extra.join(QStringLiteral(", "));
}

struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class Writes : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        if (!QFileInfo(programPath(GetParam().program)).isExecutable())
            GTEST_SKIP() << "not built: " << GetParam().program.toStdString();
        seed();
    }
};

} // namespace

// A full disk at several points of the writing (a file size limit: every write past it fails as on a
// full disk, and it needs no privileges): either the writer succeeds with complete new files, or it
// fails with a non-zero status and a reason, its old files whole and nothing left behind.
TEST_P(Writes, FullDiskKeepsTheOldFilesAndFails) {
    const Writer& w = GetParam();
    const Reference& ref = reference(w);
    int failures = 0;
    for (const double share : {0.0, 0.5, 0.95}) {
        const auto room = rlim_t(std::max<qint64>(qint64(share * double(ref.written)), 1));
        SCOPED_TRACE(label(w) + ", room for " + std::to_string(room) + " bytes");
        QTemporaryDir dir;
        const Bench b{dir.path()};
        layOut(b);
        const QStringList before = entries(b);
        const Outcome r = run(w, b, -1, room);
        ASSERT_FALSE(r.killed);
        EXPECT_EQ(targetsWhole(w, b, ref, before), Verdict());
        if (r.code == 0) {
            for (const Target& t : w.targets)
                if (t.check == Check::Exact) {
                    EXPECT_EQ(content(b.root, t.rel), ref.bytes[t.rel]) << "success with the old file";
                }
        } else {
            ++failures;
            // A transaction the disk broke off leaves the database's journal: the next opening plays
            // it back, and what may stay of it (for the next transaction to reuse) is shorter than a
            // journal's header, holding none of the data.
            const QString journal = b.at(QStringLiteral("home/Data/fogadat.dat-journal"));
            if (QFileInfo::exists(journal)) {
                EXPECT_EQ(databaseOpens(b), Verdict());
                EXPECT_LT(QFileInfo(journal).size(), 28);
                QFile::remove(journal);
            }
            EXPECT_EQ(noLeftovers(w, b, before), Verdict()) << r.err.toStdString();
            for (const Target& t : w.targets)
                if (t.check == Check::Exact || t.check == Check::Pdf || t.check == Check::Zip) {
                    EXPECT_EQ(content(b.root, t.rel), oldContent(t.rel)) << t.rel.toStdString();
                }
            EXPECT_FALSE(r.err.trimmed().isEmpty()) << "a failure says why";
            // ... in the user's language first: the engine's own words only after "Technikai ok".
            static const QRegularExpression bare(
                QStringLiteral("(^|\\n)[^(]*(disk I/O error|database or disk is full)"));
            EXPECT_FALSE(bare.match(r.err).hasMatch()) << r.err.toStdString();
        }
        EXPECT_TRUE(QDir(b.at("tmp")).isEmpty());
    }
    EXPECT_GT(failures, 0) << "the disk was never full enough";
}

// Killed at random points, then run once more: the files are whole after every kill, and the run
// that follows completes and leaves nothing of the killed ones.
TEST_P(Writes, KillAtRandomPointsLeavesOldOrCompleteFiles) {
    const Writer& w = GetParam();
    const Reference& ref = reference(w);
    QTemporaryDir dir;
    const Bench b{dir.path()};
    layOut(b);
    const QStringList before = entries(b);
    QRandomGenerator random(20261213);
    for (int i = 0; i < 5; ++i) {
        const int after = int(random.bounded(quint32(ref.ms + 1)));
        SCOPED_TRACE(label(w) + ", killed after " + std::to_string(after) + " ms");
        run(w, b, after);
        EXPECT_EQ(targetsWhole(w, b, ref, before), Verdict());
        // A writer that never replaces a file (the merge) starts again without what a run finished.
        for (const Target& t : w.targets)
            if (t.check != Check::Database && t.check != Check::NewFiles && !oldContent(t.rel))
                QFile::remove(b.at(t.rel));
    }
    const Outcome last = run(w, b);
    EXPECT_EQ(last.code, 0) << last.err.toStdString();
    EXPECT_EQ(targetsWhole(w, b, ref, before), Verdict());
    EXPECT_EQ(noLeftovers(w, b, before), Verdict());
    EXPECT_TRUE(QDir(b.at("tmp")).isEmpty());
}

// Under umask 022 every file a writer makes is 0600 and every folder it makes 0700; the report's
// month folders become 0700 even when they were made before.
TEST_P(Writes, PrivateWhateverTheUmask) {
    const Writer& w = GetParam();
    Umask wide(022);
    QTemporaryDir dir;
    const Bench b{dir.path()};
    layOut(b);
    const QStringList before = entries(b);
    const Outcome r = run(w, b);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString& e : entries(b)) {
        const QString path = b.at(e);
        const bool made = !before.contains(e);
        const bool target = std::any_of(w.targets.begin(), w.targets.end(), [&](const Target& t) {
            return t.rel == e || (t.check == Check::NewFiles && QFileInfo(e).path() == t.rel);
        });
        if (QFileInfo(path).isDir()) {
            const bool onTheWay = std::any_of(w.targets.begin(), w.targets.end(),
                                              [&](const Target& t) { return t.rel.startsWith(e + u'/'); });
            if ((made || e.startsWith(QLatin1String("home/Jelentesek/2026"))) && onTheWay) {
                EXPECT_EQ(modeOf(path), 0700) << e.toStdString();
            }
        } else if (target || made) {
            EXPECT_EQ(modeOf(path), 0600) << e.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, Writes, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             QString n = QString::fromLatin1(info.param.name) + u'_' +
                                         QFileInfo(info.param.targets[0].rel).fileName();
                             for (QChar& c : n)
                                 if (!c.isLetterOrNumber()) c = u'_';
                             return n.toStdString();
                         });
