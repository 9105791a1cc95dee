#include "app/release.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace zk {

namespace fs = std::filesystem;

#ifndef ZELKOR_UPDATE_URL
#define ZELKOR_UPDATE_URL "https://frissites.zelkor.hu/zelkor/"
#endif
#ifndef ZELKOR_RELEASE_PUBKEY
#define ZELKOR_RELEASE_PUBKEY ""
#endif

namespace {

const char kReleases[] = "kiadasok";
const char kLink[] = "kiadas";
const char kStaging[] = ".uj";           // below kiadasok
const char kNewLink[] = ".kiadas.uj";    // the link before it is renamed over kiadas
const char kEntrySuffix[] = ".kapcsolo"; // ".NAME.kapcsolo": an entry's link before its rename

fs::path path(const QString& s) {
    return fs::path(QFile::encodeName(s).toStdString());
}

QString text(const fs::path& p) {
    return QFile::decodeName(p.c_str());
}

// A folder that holds a home (its settings or its data) is never removed, whatever its name.
bool holdsHome(const fs::path& dir) {
    std::error_code ec;
    return fs::exists(dir / "Zelkor.ini", ec) || fs::exists(dir / "Data", ec);
}

// Writes what the file system holds in memory to the disk, so that a power cut after a rename
// finds the renamed folder's files complete.
void flushToDisk(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// NAME when root/kiadas is a link to an existing kiadasok/NAME.
QString linkedName(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_symlink(root / kLink, ec)) return {};
    const fs::path target = fs::read_symlink(root / kLink, ec);
    if (ec || target.parent_path() != kReleases ||
        !fs::is_directory(root / kReleases / target.filename(), ec))
        return {};
    return text(target.filename());
}

bool removeTree(const fs::path& p, QStringList* log) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return true;
    fs::remove_all(p, ec);
    if (log) log->append(QStringLiteral("eltávolítva: ") + text(p));
    return !ec;
}

// Makes every top-level entry of the release in use reachable from root through root/kiadas: a
// missing one gets its link; a plain file left from a flat layout is replaced by one (programs
// first). Folders of a flat layout stay: only old programs use them, and those still run whole.
bool linkEntries(const fs::path& root, const QString& name, QStringList* log) {
    std::error_code ec;
    std::vector<fs::path> programs, others;
    for (const fs::directory_entry& e : fs::directory_iterator(root / kReleases / path(name), ec)) {
        const fs::path entry = e.path().filename();
        if (entry.string().front() == '.') continue;
        const fs::file_status here = fs::symlink_status(root / entry, ec);
        if (fs::is_symlink(here) || fs::is_directory(here)) continue;
        const bool program = e.is_regular_file(ec) && (fs::status(e.path(), ec).permissions() &
                                                       fs::perms::owner_exec) != fs::perms::none;
        (program ? programs : others).push_back(entry);
    }
    bool ok = !ec;
    programs.insert(programs.end(), others.begin(), others.end());
    for (const fs::path& entry : programs) {
        const fs::path link = root / ("." + entry.string() + kEntrySuffix);
        fs::remove(link, ec);
        fs::create_symlink(fs::path(kLink) / entry, link, ec);
        if (!ec) fs::rename(link, root / entry, ec);
        if (ec) {
            ok = false;
            fs::remove(link, ec);
        } else if (log) {
            log->append(QStringLiteral("hivatkozás: ") + text(entry));
        }
    }
    return ok;
}

} // namespace

QString updateSourceFile(const QString& releaseDir) {
    return QDir(releaseDir).filePath(QStringLiteral("frissites.ini"));
}

UpdateSource updateSource(const QString& releaseDir) {
    UpdateSource s{QStringLiteral(ZELKOR_UPDATE_URL), QStringLiteral(ZELKOR_RELEASE_PUBKEY), {}};
    QFile f(updateSourceFile(releaseDir));
    bool inSection = false;
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                inSection = line.mid(1, line.size() - 2)
                                .trimmed()
                                .compare(QLatin1String("Frissites"), Qt::CaseInsensitive) == 0;
                continue;
            }
            const int eq = line.indexOf(u'=');
            if (!inSection || eq <= 0) continue;
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("url") && !value.isEmpty()) s.url = value;
            if (key == QLatin1String("pubkey")) s.publicKey = value;
            if (key == QLatin1String("cabundle")) s.caBundle = value;
        }
    }
    if (!s.url.endsWith(u'/')) s.url += u'/';
    return s;
}

QString programRoot(const QString& executableDir) {
    QDir dir(executableDir);
    if (dir.cdUp() && dir.dirName() == QLatin1String(kReleases) && dir.cdUp() &&
        QFileInfo(dir.filePath(QLatin1String(kLink))).isSymLink())
        return dir.absolutePath();
    return executableDir;
}

QString currentRelease(const QString& root) {
    const QString name = linkedName(path(root));
    return name.isEmpty() ? root : QDir(root).filePath(QLatin1String(kReleases) + u'/' + name);
}

QString stagingDir(const QString& root) {
    return QDir(root).filePath(QLatin1String(kReleases) + u'/' + QLatin1String(kStaging));
}

bool recoverRelease(const QString& rootText, QStringList* log) {
    const fs::path root = path(rootText);
    std::error_code ec;
    bool ok = removeTree(path(stagingDir(rootText)), log);
    if (fs::is_symlink(root / kNewLink, ec)) ok = removeTree(root / kNewLink, log) && ok;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
        const std::string n = e.path().filename().string();
        // Entry links not yet renamed, and the random-named work folders of older updaters.
        const bool entryLink =
            n.front() == '.' && n.size() > sizeof kEntrySuffix &&
            n.compare(n.size() - (sizeof kEntrySuffix - 1), std::string::npos, kEntrySuffix) == 0;
        if ((entryLink && e.is_symlink(ec)) || (n.rfind(".frissites-", 0) == 0 && !holdsHome(e.path())))
            ok = removeTree(e.path(), log) && ok;
    }
    const QString current = linkedName(root);
    if (!current.isEmpty()) ok = linkEntries(root, current, log) && ok;
    // Releases not in use: a new one whose switch never came, or the one before the switch. With no
    // release in use (the link gone by other hands) nothing is taken away.
    if (!current.isEmpty() && fs::is_directory(root / kReleases, ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(root / kReleases, ec)) {
            if (text(e.path().filename()) == current || holdsHome(e.path())) continue;
            ok = removeTree(e.path(), log) && ok;
        }
    }
    return ok;
}

QString updateLockFile(const QString& root) {
    return QDir(root).filePath(QStringLiteral(".frissites.lck"));
}

void recoverReleaseIfIdle(const QString& root) {
    QLockFile lock(updateLockFile(root));
    if (lock.tryLock(0)) recoverRelease(root);
}

bool switchRelease(const QString& rootText, const QString& name, QString* error) {
    const fs::path root = path(rootText);
    const fs::path staging = path(stagingDir(rootText));
    const fs::path target = root / kReleases / path(name);
    std::error_code ec;
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/')) {
        *error = QStringLiteral("érvénytelen kiadásnév: ") + name;
        return false;
    }
    if (name == linkedName(root)) {
        *error = QStringLiteral("ez a kiadás van már használatban: ") + name;
        return false;
    }
    // Only plain files and folders: a release brings no link that could point out of it.
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(staging, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec) || (!it->is_regular_file(ec) && !it->is_directory(ec))) {
            *error =
                QStringLiteral("a kiadás nem közönséges fájlt tartalmaz: ") + text(it->path().filename());
            return false;
        }
        if (it->is_regular_file(ec)) ++files;
    }
    if (ec || files == 0) {
        *error = QStringLiteral("a kiadás üres vagy nem olvasható");
        return false;
    }
    if (holdsHome(target) || !removeTree(target, nullptr)) {
        *error = QStringLiteral("a kiadás mappája nem írható felül: ") + text(target);
        return false;
    }
    flushToDisk(root);
    fs::rename(staging, target, ec);
    if (ec) {
        *error = QStringLiteral("a kiadás nem helyezhető a helyére: ") + QString::fromStdString(ec.message());
        return false;
    }
    // The switch: one rename of a new link over the old one.
    const fs::path newLink = root / kNewLink;
    fs::remove(newLink, ec);
    fs::create_symlink(fs::path(kReleases) / path(name), newLink, ec);
    if (!ec) {
        flushToDisk(root);
        fs::rename(newLink, root / kLink, ec);
    }
    if (ec) {
        *error = QStringLiteral("az átváltás nem sikerült: ") + QString::fromStdString(ec.message());
        fs::remove(newLink, ec);
        return false;
    }
    flushToDisk(root);
    // From here on the new release is in use; what follows is tidying that the next start repeats.
    recoverRelease(rootText);
    return true;
}

} // namespace zk
