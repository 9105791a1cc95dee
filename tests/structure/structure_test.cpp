// The layering of the source tree, read from the build's source lists and the include lines: the
// core never includes a window, no two folders include each other, and the core units that still
// talk to the user through the dialog service are the listed ones (the list only shrinks).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A source tree: every file's text by its path below src/ ("care/eset.cpp").
using Tree = QMap<QString, QString>;

Tree readTree(const QString& root) {
    Tree t;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("sources*.cmake")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            t.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(f.readAll()));
    }
    return t;
}

QString folderOf(const QString& path) {
    return path.section(u'/', 0, 0);
}

QString unitOf(const QString& path) {
    return path.left(path.lastIndexOf(u'.'));
}

// Units (path without extension) the source lists name as core or as windows.
void unitsOf(const Tree& t, QSet<QString>* core, QSet<QString>* windows) {
    static const QRegularExpression block(QStringLiteral(R"(list\(APPEND\s+(ZELKOR_\w+)([^)]*)\))"));
    static const QRegularExpression file(QStringLiteral(R"(\$\{CMAKE_CURRENT_LIST_DIR\}/(\S+\.cpp))"));
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (!it.key().contains(QLatin1String("/sources"))) continue;
        for (auto b = block.globalMatch(it.value()); b.hasNext();) {
            const auto m = b.next();
            QSet<QString>* into = m.captured(1) == QLatin1String("ZELKOR_CORE_SOURCES")  ? core
                                  : m.captured(1) == QLatin1String("ZELKOR_GUI_SOURCES") ? windows
                                                                                         : nullptr;
            if (!into) continue;
            for (auto f = file.globalMatch(m.captured(2)); f.hasNext();)
                into->insert(unitOf(folderOf(it.key()) + u'/' + f.next().captured(1)));
        }
    }
}

// The project's own includes of a file ("care/eset.h"), those that name a file of the tree.
QStringList includesOf(const Tree& t, const QString& path) {
    static const QRegularExpression inc(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"),
                                        QRegularExpression::MultilineOption);
    QStringList out;
    for (auto m = inc.globalMatch(t.value(path)); m.hasNext();) {
        const QString name = m.next().captured(1);
        if (t.contains(name)) out << name;
    }
    return out;
}

// "core file -> window header" for every include of a window by the core.
QStringList coreIncludesWindow(const Tree& t) {
    QSet<QString> core, windows;
    unitsOf(t, &core, &windows);
    QStringList out;
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (!core.contains(unitOf(it.key())) || it.key().endsWith(QLatin1String(".cmake"))) continue;
        for (const QString& inc : includesOf(t, it.key()))
            if (windows.contains(unitOf(inc))) out << it.key() + QStringLiteral(" -> ") + inc;
    }
    return out;
}

// "a <-> b" for every pair of folders that include each other.
QStringList foldersIncludingEachOther(const Tree& t) {
    QMap<QString, QSet<QString>> uses;
    for (auto it = t.begin(); it != t.end(); ++it)
        for (const QString& inc : includesOf(t, it.key()))
            if (folderOf(inc) != folderOf(it.key())) uses[folderOf(it.key())].insert(folderOf(inc));
    QStringList out;
    for (auto a = uses.begin(); a != uses.end(); ++a)
        for (const QString& b : a.value())
            if (a.key() < b && uses.value(b).contains(a.key())) out << a.key() + QStringLiteral(" <-> ") + b;
    out.sort();
    return out;
}

// Core files that include the dialog service.
QStringList coreAskingTheUser(const Tree& t) {
    QSet<QString> core, windows;
    unitsOf(t, &core, &windows);
    QStringList out;
    for (auto it = t.begin(); it != t.end(); ++it)
        if (core.contains(unitOf(it.key())) && it.key() != QLatin1String("data/ui.cpp") &&
            includesOf(t, it.key()).contains(QStringLiteral("data/ui.h")))
            out << it.key();
    out.sort();
    return out;
}

Tree smallTree() {
    return {
        {"data/sources.cmake", "list(APPEND ZELKOR_CORE_SOURCES\n    ${CMAKE_CURRENT_LIST_DIR}/db.cpp\n)\n"},
        {"data/db.h", ""},
        {"data/db.cpp", "#include \"data/db.h\"\n#include <QString>\n"},
        {"care/sources.cmake", "list(APPEND ZELKOR_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/casestore.cpp)\n"
                               "list(APPEND ZELKOR_GUI_SOURCES\n    ${CMAKE_CURRENT_LIST_DIR}/eset.cpp\n)\n"},
        {"care/casestore.h", "#include \"data/db.h\"\n"},
        {"care/casestore.cpp", "#include \"care/casestore.h\"\n"},
        {"care/eset.h", "#include \"care/casestore.h\"\n"},
        {"care/eset.cpp", "#include \"care/eset.h\"\n"}};
}

} // namespace

TEST(Structure, TheChecksFindWhatTheyLookFor) {
    Tree t = smallTree();
    EXPECT_TRUE(coreIncludesWindow(t).isEmpty());
    EXPECT_TRUE(foldersIncludingEachOther(t).isEmpty());
    EXPECT_TRUE(coreAskingTheUser(t).isEmpty());
    // The core reaching a window, directly or from its header.
    t["care/casestore.h"] += "#include \"care/eset.h\"\n";
    EXPECT_EQ(coreIncludesWindow(t), QStringList{"care/casestore.h -> care/eset.h"});
    // A folder below reaching back up.
    t["data/db.cpp"] += "#  include \"care/casestore.h\"\n";
    EXPECT_EQ(foldersIncludingEachOther(t), QStringList{"care <-> data"});
    // The dialog service in a core unit; an include of a file outside the tree is no edge.
    t["data/ui.h"] = "";
    t["care/casestore.cpp"] += "#include \"data/ui.h\"\n#include \"nincs/ilyen.h\"\n";
    EXPECT_EQ(coreAskingTheUser(t), QStringList{"care/casestore.cpp"});
}

TEST(Structure, TheCoreNeverIncludesAWindow) {
    const Tree t = readTree(QStringLiteral(ZELKOR_SOURCE_DIR "/src"));
    ASSERT_GT(t.size(), 100);
    EXPECT_EQ(coreIncludesWindow(t).join(u'\n').toStdString(), "");
}

// The pairs still tangled; a new pair fails, and so does one of these once it is untangled
// (take it off the list then).
TEST(Structure, NoTwoFoldersIncludeEachOtherBeyondTheKnownOnes) {
    const Tree t = readTree(QStringLiteral(ZELKOR_SOURCE_DIR "/src"));
    const QStringList known{"app <-> care",     "app <-> data",     "app <-> insurance",
                            "app <-> patients", "app <-> printing", "care <-> insurance"};
    EXPECT_EQ(foldersIncludingEachOther(t).join(u'\n').toStdString(), known.join(u'\n').toStdString());
}

// The core units that still show messages or ask in the middle of their work; the list only
// shrinks as their checks come to return verdicts.
TEST(Structure, OnlyTheListedCoreUnitsUseTheDialogService) {
    const Tree t = readTree(QStringLiteral(ZELKOR_SOURCE_DIR "/src"));
    const QStringList known{"app/maintenance.cpp",   "app/update.cpp",           "data/codetables.cpp",
                            "data/ini.cpp",          "data/rutin.cpp",           "data/sqlmodel.cpp",
                            "data/upgrade.cpp",      "ereport/ejelhiba.cpp",     "ereport/mailwatchstep.cpp",
                            "ereport/session.cpp",   "reporting/collect.cpp",    "reporting/corrections.cpp",
                            "reporting/replist.cpp", "reporting/reportfile.cpp", "reporting/reportmerge.cpp"};
    EXPECT_EQ(coreAskingTheUser(t).join(u'\n').toStdString(), known.join(u'\n').toStdString());
}
