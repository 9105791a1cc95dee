// Runs one of the program's file writers that no zelkorctl command reaches, as its own process, so
// that the crash-and-full-disk test can kill it or give it a full disk.
//   zelkor_writer_child HOME workbook OUT      the QEB check workbook of the settings' selection
//   zelkor_writer_child HOME picture SOURCE    a picture copied in for patient 1
//   zelkor_writer_child HOME print FORMAT OUT  a printout of many pages (pdf, html, rtf, txt)
//   zelkor_writer_child HOME recept OUT        the prescription preview
//   zelkor_writer_child HOME download FOLDER   the answer's attachments of a submission, from the
//                                              e-report test service started here (its certificates
//                                              in $ZELKOR_WRITES_PKI)
// Exit 0 when the writer reported success, 1 with its reason on standard error.
#include "care/pictures.h"
#include "data/appstate.h"
#include "data/db.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "ereport/session.h"
#include "ereport_fake.h"
#include "printing/document.h"
#include "printing/printframe.h"
#include "printing/receptdraw.h"
#include "stat/qebcheck.h"

#include <QApplication>
#include <cstdio>
#include <dorvat.h>

using namespace zk;

namespace {

int failed(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

print::Document longDocument() {
    print::Document doc;
    doc.title = QStringLiteral("Kísérőjegyzék");
    for (int p = 0; p < 60; ++p) {
        print::Page page;
        for (int line = 0; line < 60; ++line) {
            print::TextItem t;
            t.x = 10;
            t.y = 10 + line * 4.5;
            t.w = 190;
            t.h = 4;
            t.text = QStringLiteral("%1. oldal %2. sor: Kovács Anna 123456788 TA111 K0210 Fogászat Kispest")
                         .arg(p + 1)
                         .arg(line + 1);
            page.texts << t;
        }
        doc.pages << page;
    }
    return doc;
}

print::FileFormat formatNamed(const QString& name) {
    if (name == QLatin1String("html")) return print::FileFormat::Html;
    if (name == QLatin1String("rtf")) return print::FileFormat::Rtf;
    if (name == QLatin1String("txt")) return print::FileFormat::Text;
    return print::FileFormat::Pdf;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return failed(QStringLiteral("usage: zelkor_writer_child HOME WRITER ARGS"));
    AppState::instance().setHomeDir(args[1]);
    const QString writer = args[2];
    try {
        if (writer == QLatin1String("print") && args.size() == 5) {
            QString error;
            return print::writeDocument(longDocument(), formatNamed(args[3]), args[4], &error)
                       ? 0
                       : failed(error);
        }
        if (writer == QLatin1String("recept")) {
            recept::Form f;
            f.header = {QStringLiteral("Kovács Anna"),
                        QStringLiteral("1114 Budapest Bartók Béla út 1."),
                        QStringLiteral("123456788"),
                        QStringLiteral("2026.12.13."),
                        QStringLiteral("19800517"),
                        QString(),
                        QString()};
            QString error;
            return recept::writePdf(f, args[3], &error) ? 0 : failed(error);
        }
        if (writer == QLatin1String("download")) {
            QString error;
            fake::EreportService svc(qEnvironmentVariable("ZELKOR_WRITES_PKI").toStdString(), 600);
            fake::Submission s;
            s.id = 2;
            s.trankod = "TRK-B";
            s.valaszCsatolmany = 77;
            svc.submissions.push_back(s);
            std::string rep;
            for (int i = 0; rep.size() < 400000; ++i)
                rep += "202611123456789 hibás rekord " + std::to_string(i) + "\r\n";
            svc.answerFiles = {{"F1.REP", rep},
                               {"FOG_HIBALISTA.PDF", "%PDF-1.4 " + std::string(100000, 'x')}};
            // The session takes the service's CA file from the settings at login.
            if (!IniWriteChecked(QStringLiteral("Ejelentes"), QStringLiteral("ca_bundle"),
                                 QString::fromStdString(svc.caFile()), &error))
                return failed(error);
            auto& session = ereport::Session::instance();
            const ereport::LoginResult in =
                session.login(QString::fromStdString(svc.url()), QString::fromStdString(svc.user),
                              QString::fromStdString(svc.password), QString());
            if (in.hibakod != 0) return failed(QStringLiteral("login: %1").arg(in.hibakod));
            const ereport::CsatolmanyResult r =
                session.letoltes(QStringLiteral("TRK-B"), QStringLiteral("OUT"), args[3]);
            session.logout();
            if (r.hibakod != 0) return failed(QStringLiteral("letoltes: %1").arg(r.hibakod));
            return r.saveError.isEmpty() ? 0 : failed(r.saveError);
        }
        Database& db = Database::main();
        OpenHomeDatabase(db, DefaultDatabasePath(), Database::Mode::Shared);
        if (writer == QLatin1String("workbook")) {
            stat::writeQebCheckWorkbook(db, stat::qebCheckSelection(), args[3]);
            return 0;
        }
        if (writer == QLatin1String("picture")) {
            pictures::add(1, args[3], pictures::imagesDir(), db);
            return 0;
        }
    } catch (const DbError& e) {
        return failed(e.text());
    } catch (const stat::WorkbookError& e) {
        return failed(e.text());
    } catch (const pictures::PictureError& e) {
        return failed(e.text());
    }
    return failed(QStringLiteral("unknown writer: ") + writer);
}
