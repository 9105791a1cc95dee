// Builds the user documentation (zelkor.pdf) from the help pages, so the printed handbook and the
// help the windows open never differ: the contents page first, then every page it links to in
// the order of its links, then any page it does not link to, each page starting a new sheet.
//   zelkor_mkhelppdf HELPDIR OUTPUT.pdf
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

namespace {

QString readPage(const QDir& dir, const QString& name) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkhelppdf: cannot read %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll());
}

QString body(const QString& html) {
    const int open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const int start = open < 0 ? 0 : html.indexOf(u'>', open) + 1;
    const int end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    return html.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelkor_mkhelppdf HELPDIR OUTPUT.pdf\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString index = readPage(dir, QStringLiteral("index.html"));

    QStringList order;
    static const QRegularExpression link(QStringLiteral("href=\"([A-Za-z0-9_-]+\\.html)(#[^\"]*)?\""));
    for (auto it = link.globalMatch(index); it.hasNext();) {
        const QString page = it.next().captured(1);
        if (page != QLatin1String("index.html") && !order.contains(page)) order << page;
    }
    for (const QString& page : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (page != QLatin1String("index.html") && !order.contains(page)) order << page;

    QString html = QStringLiteral("<html><body>") + body(index);
    for (const QString& page : order)
        html += QStringLiteral("<div style=\"page-break-before: always\">") + body(readPage(dir, page)) +
                QStringLiteral("</div>");
    html += QStringLiteral("</body></html>");
    // Links between pages point inside the one document.
    html.replace(QRegularExpression(QStringLiteral("href=\"[A-Za-z0-9_-]+\\.html#")),
                 QStringLiteral("href=\"#"));

    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setHtml(html);

    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    {
        QPdfWriter pdf(out);
        pdf.setTitle(QStringLiteral("ZelKor – Felhasználói dokumentáció"));
        pdf.setCreator(QStringLiteral("ZelKor"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        doc.print(&pdf);
    }
    if (QFileInfo(out).size() == 0) {
        std::fprintf(stderr, "mkhelppdf: nothing written to %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
