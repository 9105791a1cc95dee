// Painting the procedure grid of the case window: a 20-row case of a patient with 2,000 earlier
// procedure rows (500 cases of 4 rows). Every painting runs the checks of each visible row.
// "--show N" keeps the window open on the tooth tab for N seconds (to look at it under Xvfb).
#include "app/guiactions.h"
#include "care/eset.h"
#include "care_fixtures.h"
#include "data/ini.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>

using namespace zk;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The flag is only read when a value follows it, so a trailing "--show" is ignored; a later
    // "--show" overrides an earlier one, and a value that is not a number gives 0, which means the
    // window is not kept open.
    int showSeconds = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLatin1(argv[i]) == QLatin1String("--show"))
            showSeconds = QString::fromLatin1(argv[i + 1]).toInt();

    test::TestHome home;
    Database& db = home.db();
    AppState::instance().currentUser = QStringLiteral("dr");
    test::addSurgery(db, QStringLiteral("123456789"), QStringLiteral("A"));
    test::addDoctor(db, QStringLiteral("12345"));
    // The default surgery and doctor go into the settings before the case window is created and
    // activated below.
    IniWrite(QStringLiteral("Database"), QStringLiteral("defaultRendelo"), QStringLiteral("123456789"));
    IniWrite(QStringLiteral("Database"), QStringLiteral("defaultOrvos"), QStringLiteral("12345"));
    const qlonglong patient = test::insertPatient(db, {.nev = QStringLiteral("Mérő Márta")});

    // 500 cases of 4 rows give the 2,000 history rows; the 20 case rows use the 20 codes TZ500 to
    // TZ519; every timing below is the mean over kPaints runs.
    const int kCases = 500, kRowsPerCase = 4, kCaseRows = 20, kPaints = 200;
    // All 500 cases and their rows are inserted in one transaction.
    db.begin();
    for (int i = 0; i < kCaseRows; ++i) {
        test::FullCode c;
        c.kod = QStringLiteral("TZ%1").arg(500 + i);
        // Every third code (TZ500, TZ503, …) has no marking, and its case rows later get no tooth
        // or surface.
        c.jel = i % 3 == 0 ? QString() : QStringLiteral("F");
        c.max1 = 3;
        // Every code, TZ501 included, lists TZ501 among its exclusions, so the history and the
        // case both contain rows that meet an exclusion.
        c.kizaro = {QStringLiteral("TA130"), QStringLiteral("TB131"), QStringLiteral("TZ501")};
        c.ikMenny = 1;
        c.ikHonap = 12;
        c.ikTanev = i % 2;
        c.szint = QStringLiteral("AS");
        test::addFullCode(db, c);
    }
    for (int c = 0; c < kCases; ++c) {
        // Cases are a week apart, going back from 2026.12.12; the oldest (c = 499) is 3,493 days
        // earlier.
        const QDate d = QDate(2026, 12, 12).addDays(-c * 7);
        const qlonglong id = test::addCase(db, patient, dottedDate(d), QStringLiteral("123456789"), c + 1);
        for (int r = 0; r < kRowsPerCase; ++r)
            test::insertProc(db, {.esetId = id,
                                  .beavKod = QStringLiteral("TZ%1").arg(500 + (c + r) % kCaseRows),
                                  .bno = QStringLiteral("K0200"),
                                  .fogszam = QString::number(11 + r),
                                  .felszin = QStringLiteral("O")});
    }
    db.commit();

    TfrmEset w;
    w.FormActivate();
    w.selectPatient(patient);
    w.newCase();
    // The case's rows through the tooth-less code list's attributes; every row has a repeat limit.
    const Query codes = db.select(QStringLiteral("SELECT * FROM Fogbeav WHERE KOD LIKE 'TZ%'"));
    for (int i = 0; i < kCaseRows; ++i) {
        ProcedureRow r;
        r.kod = QStringLiteral("TZ%1").arg(500 + i);
        // This fills in the code's attributes, including its marking, which decides whether the
        // row gets a tooth and a surface below.
        copyCodeIntoRow(r, codes);
        // Row 3 is the only one left without a BNO; it is the row selected when the window stays
        // open.
        r.bno = i == 3 ? QString() : QStringLiteral("K0200");
        r.fogszam = r.jel.isEmpty() ? QString() : QString::number(11 + i % 4);
        r.felszin = r.jel.isEmpty() ? QString() : QStringLiteral("O");
        w.entry().rows.push_back(r);
    }
    // Rows are pushed into the entry directly, so the units are rebuilt once after the last one.
    w.entry().rebuildUnits();
    w.PageControl1->setCurrentIndex(4);
    w.procListChanged();
    w.resize(1280, 760);
    w.show();
    // The events are processed so that the window is laid out before the viewport size is taken
    // for the image.
    app.processEvents();

    int flagged = 0;
    for (int r = 0; r < kCaseRows; ++r)
        flagged += checkRow(w.entry().rows[r], w.checkContext(), w.entry().units, w.entry().history).flagged;

    // Every painting reuses this image without clearing it, so each run costs the same.
    QImage img(w.gridBeav->viewport()->size(), QImage::Format_ARGB32);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPaints; ++i) {
        // A full repaint of the viewport, as after a scroll or a change of the list.
        QPainter p(&img);
        w.gridBeav->viewport()->render(&p);
    }
    const double perPaint = double(t.nsecsElapsed()) / 1e6 / kPaints;
    t.restart();
    // The checks alone run over all 20 rows kPaints times, so perCheck is per full pass and can be
    // compared with perPaint.
    for (int i = 0; i < kPaints; ++i)
        for (int r = 0; r < kCaseRows; ++r)
            checkRow(w.entry().rows[r], w.checkContext(), w.entry().units, w.entry().history);
    const double perCheck = double(t.nsecsElapsed()) / 1e6 / kPaints;
    // The same grid with the default delegate: what painting costs without colours and checks.
    QAbstractItemDelegate* own = w.gridBeav->itemDelegate();
    QStyledItemDelegate plain;
    w.gridBeav->setItemDelegate(&plain);
    t.restart();
    for (int i = 0; i < kPaints; ++i) {
        QPainter p(&img);
        w.gridBeav->viewport()->render(&p);
    }
    const double perPlain = double(t.nsecsElapsed()) / 1e6 / kPaints;
    w.gridBeav->setItemDelegate(own);

    // rowAt returns -1 when the bottom pixel row lies below the last row, meaning every case row
    // fits; otherwise the row under it plus one is the visible count.
    std::printf("casegrid: %d case rows (%d flagged), %d history rows, %d visible rows\n", kCaseRows, flagged,
                int(w.entry().history.rows.size()),
                w.gridBeav->rowAt(w.gridBeav->viewport()->height() - 1) < 0
                    ? kCaseRows
                    : w.gridBeav->rowAt(w.gridBeav->viewport()->height() - 1) + 1);
    std::printf(
        "casegrid: %.3f ms per full grid painting (mean of %d), of which the checks of all rows %.3f ms; "
        "frame budget 16.7 ms\n",
        perPaint, kPaints, perCheck);
    std::printf("casegrid: %.3f ms per painting of the same grid with the default delegate\n", perPlain);

    if (showSeconds > 0) {
        w.setCurrentProcRow(3);
        QTimer::singleShot(showSeconds * 1000, &app, &QApplication::quit);
        return app.exec();
    }
    return 0;
}
