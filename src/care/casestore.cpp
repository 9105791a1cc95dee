/*
 * Validates an edited case and writes it, or tells the caller why not. CaseStore::save builds a
 * one-shot Saver that runs the checks in fixed order. Any stopping check fills the result's
 * message, tab and field and throws Stop, and ask() likewise stops until the caller supplies an
 * answer under the question key and calls save again. When every check passes, write() stores the
 * patient's sex, the case row, its procedures with a change-log entry and the EU form row inside
 * one transaction, and only a commit marks the result saved. caseFieldName gives the column name a
 * finding points at, Case::fromRow reads a stored case, and patientOfLogNumber finds whose case
 * holds a log number.
 */
#include "care/casestore.h"

#include "care/lognumber.h"
#include "data/appstate.h"
#include "data/audit.h"
#include "data/paymentcategory.h"
#include "patients/identifiers.h"

namespace zk {

namespace {

// Caption for most stops; the variant with "!" is used for the mandatory sex, BNO and
// withdrawn-category stops.
const QString kCaption = QStringLiteral("Hiba a rögzítéskor");
const QString kCaptionBang = QStringLiteral("Hiba a rögzítéskor!");

// Carries nothing, because everything the caller needs is already in the Saver's result when it is
// thrown.
struct Stop {};

// Leading and trailing spaces are ignored. `n` is written only on success and may be null.
bool wholeNumber(const QString& text, int* n) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && n) *n = v;
    return ok;
}

// The value is always bound as :v, so each query must use that name.
bool exists(Database& db, const QString& sql, const QString& value) {
    return !db.select(sql, {{"v", value}}).isEmpty();
}

// Holds references to the edit, the answers and the database. It is built for one save, since its
// result and the caseId, surgery and naplo found by checks() feed write().
class Saver {
  public:
    Saver(const CaseEdit& e, const Answers& answers, Database& db) : e(e), answers(answers), db(db) {}

    // Findings that do not stop (a bad TAJ, the screening reminder) stay in the verdict of a
    // successful save.
    CaseSaveResult run() {
        try {
            checks();
        } catch (const Stop&) {
            return res;
        }
        write();
        return res;
    }

  private:
    // Ends the save with nothing written; the message (if any) is the verdict's error.
    [[noreturn]] void stop(const QString& message, int tab, CaseField field, bool focus = false,
                           const QString& caption = kCaption) {
        // An empty message adds no finding, which is how a "Nem" answer ends the save quietly.
        res.message = message;
        res.caption = caption;
        res.tab = tab;
        res.field = field;
        res.focus = focus;
        if (!message.isEmpty()) res.verdict << Finding::error(message, caption, caseFieldName(field));
        throw Stop{};
    }
    // A question the user may override: without its answer the save waits for it, "Nem" ends the
    // save (switching to `tab` when given).
    void ask(const QString& key, const QString& text, const QString& caption, int tabOnNo = tabNone) {
        // A missing key adds an ask finding and stops. On the next save the answer true lets the
        // check pass, and false stops without a message.
        const auto answer = answers.constFind(key);
        if (answer == answers.constEnd()) {
            res.verdict << Finding::ask(key, text, caption);
            throw Stop{};
        }
        if (!answer.value()) stop(QString(), tabOnNo, CaseField::None);
    }

    void checks() {
        AppState& app = AppState::instance();
        // Only the first two characters of the category entry are the category code.
        const QString category = e.categoryEntry.left(2);
        const bool eu = PaymentCategory(category).isEu();

        // A row marked for deletion makes the case a correction.
        res.korr = e.korr || e.torlo;
        // A bad TAJ check digit is reported, the save goes on.
        if (!TajValid(e.taj, e.tajType) && !eu && e.tajType == QLatin1String("1")) {
            res.tajMarked = true;
            res.verdict << Finding::error(QStringLiteral("Hibás TAJ-szám!"), kCaption,
                                          caseFieldName(CaseField::Taj));
        }
        // Identifier type.
        if (e.tajType < QLatin1String("0") || e.tajType > QLatin1String("9"))
            stop(QStringLiteral("Hibás TAJ-típus!"), tabGeneral, CaseField::TajType);
        // Log number: free in the surgery's year, "1" when empty.
        const QString idBox = e.caseIdBox.trimmed();
        // A box of "-1" or empty means no saved case yet; text that is not a number also gives 0.
        caseId = (idBox.isEmpty() || idBox == QLatin1String("-1")) ? 0 : idBox.toLongLong();
        res.naplo = e.naplo.trimmed().isEmpty() ? QStringLiteral("1") : e.naplo.trimmed();
        surgery = e.surgeryEntry.left(9);
        // The year is the first four characters of the dotted visit date, so "2015.03.02." gives
        // "2015". A non-numeric log number stops before the free check is made.
        if (!wholeNumber(res.naplo, &naplo) ||
            !logNumberFree(surgery, dottedDate(e.visitDate).left(4), e.patientId, caseId, naplo, db))
            stop(QStringLiteral("Már létező vagy hibás naplósorszám!"), tabGeneral, CaseField::LogNumber,
                 true);
        // Surgery.
        if (e.surgeryPos <= 0 || !exists(db, QStringLiteral("SELECT kod FROM Rendelo WHERE kod=:v"), surgery))
            stop(QStringLiteral("Nem létező rendelő-kód!"), tabGeneral, CaseField::Surgery);
        // EU form type.
        if (eu && e.formTypePos < 1)
            stop(QStringLiteral("Érvénytelen formanyomtatvány kód!"), tabEForm, CaseField::FormType, true);
        // Referral data at a specialist surgery (level "S").
        if (surgeryLevel(surgery, db) == QLatin1String("S") &&
            (e.borvAzon.trimmed().isEmpty() || e.kuldoKod.trimmed().isEmpty() ||
             e.badat.trimmed().isEmpty() || e.badat.trimmed() == QLatin1String("0")))
            ask(casequestion::kReferral, QStringLiteral("Kitöltetlen beutaló adatok! Eset rögzítése?"),
                QStringLiteral("Szakrendelő beutaló adatok hiba!"), tabReferral);
        // Referral fields, once a referring unit is given.
        if (!e.kuldoKod.trimmed().isEmpty()) {
            // Required lengths once a referring unit is set: 9 characters for the unit and 5 for
            // the doctor code, and the referral log number must not be empty.
            if (e.kuldoKod.trimmed().size() != 9)
                stop(QStringLiteral("Érvénytelen küldő-kód!"), tabReferral, CaseField::ReferringUnit);
            if (e.borvAzon.trimmed().size() != 5)
                stop(QStringLiteral("Érvénytelen beutaló orvos-kód!"), tabReferral,
                     CaseField::ReferringDoctor);
            if (e.badat.trimmed().isEmpty())
                stop(QStringLiteral("Érvénytelen beutaló naplósorszám!"), tabReferral,
                     CaseField::ReferringLogNumber);
        }
        // Doctor.
        if (e.doctorPos <= 0 ||
            !exists(db, QStringLiteral("SELECT kod FROM Orvosok WHERE kod=:v"), e.doctorEntry.left(5)))
            stop(QStringLiteral("Nem létező orvos-kód!"), tabGeneral, CaseField::Doctor, true);
        // Online insurance check on the visit day.
        if (db.select(QStringLiteral("SELECT sysdate FROM TALVElog WHERE sysdate=:d AND TAJ=:taj LIMIT 1"),
                      {{"d", dottedDate(e.visitDate)}, {"taj", e.taj}})
                .isEmpty())
            ask(casequestion::kUnchecked,
                QStringLiteral("Az eset felvételi napján még nem ellenőrzött TAJ! Eset rögzítése?"),
                QStringLiteral("TALVE ellenőrzés hiba!"));
        // The last insurance check of the patient: legal status and its date.
        const InsuranceResult& ins = app.lastInsurance;
        // Any legal status other than "Z" from the last check is questioned.
        if (ins.valid && ins.jogviszony != QLatin1String("Z"))
            ask(casequestion::kStatus, QStringLiteral("Érvénytelen jogviszony! Rögzítés?"),
                QStringLiteral("TALVE érvénytelen jogviszony!"));
        // For status "I", the transaction code's first eight characters are compared with the
        // visit day as yyyyMMdd, so "20150302…" matches a visit on 2015.03.02.
        if (ins.valid && !ins.tranKod.trimmed().isEmpty() && ins.jogviszony == QLatin1String("I") &&
            ins.tranKod.left(8) != e.visitDate.toString(QStringLiteral("yyyyMMdd")))
            ask(casequestion::kStatusDate,
                QStringLiteral("Eltérő jogviszony ellenőrzés - eset felvétel dátum!! Rögzítés?"),
                QStringLiteral("TALVE hiba!"));
        // Payment category.
        if (!exists(db, QStringLiteral("SELECT TerKat FROM Terites WHERE TerKat=:v"), category))
            stop(QStringLiteral("Nem létező térítési kategória!"), tabGeneral, CaseField::Category, true);
        // Birth date: "1900.01.01." (the date picker's empty value) passes, an invalid date does not
        if (!(dottedDate(e.birthDate) > QLatin1String("1900.01.01")))
            stop(QStringLiteral("Érvénytelen születési dátum!"), tabGeneral, CaseField::BirthDate);
        // Sex.
        if (e.sexPos != 1 && e.sexPos != 2)
            stop(QStringLiteral("Kötelezően kitöltendő mező: beteg neme!"), tabNone, CaseField::Sex, true,
                 kCaptionBang);
        // Every procedure has a diagnosis.
        for (const ProcedureRow& r : e.rows)
            if (r.bno.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: BNO!"), tabNone, CaseField::None, false,
                     kCaptionBang);
        // Categories withdrawn in 2016.
        if (e.visitDate > QDate(2016, 1, 1) &&
            (category == QLatin1String("02") || category == QLatin1String("05")))
            stop(QStringLiteral("2016.01.01 után nem használható térítési kategória!"), tabNone,
                 CaseField::None, false, kCaptionBang);
        // At least one procedure.
        if (e.rows.isEmpty())
            stop(QStringLiteral("Nincs rögzített beavatkozás az esethez!"), tabActivities, CaseField::None);
        // Screening reminder, once per session.
        if (app.screeningReminder) {
            // The flag is cleared on the first case with TA185 or TA186 even if a later check then
            // stops the save.
            for (const ProcedureRow& r : e.rows) {
                if (r.kod == QLatin1String("TA185") || r.kod == QLatin1String("TA186")) {
                    res.verdict << Finding::info(
                        QStringLiteral(
                            "Figyelem! Az eset rögzítése a szűrővizsgálati lap kitöltésével lesz teljes!"),
                        QStringLiteral("Szűrés rögzítése"));
                    app.screeningReminder = false;
                    break;
                }
            }
        }
        // Fields of an EU patient.
        if (eu) {
            // Every EU field is mandatory, and the first empty one stops with the EForm tab and
            // its field.
            if (e.euFirstName.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: keresztnév!"), tabEForm,
                     CaseField::EuFirstName);
            if (e.euLastName.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: utónév!"), tabEForm, CaseField::EuLastName);
            if (e.euSexPos < 1)
                stop(QStringLiteral("Kötelezően kitöltendő mező: Nem!"), tabEForm, CaseField::EuSex);
            if (e.euInsuranceNumber.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: Biztosítási szám!"), tabEForm,
                     CaseField::EuInsuranceNumber);
            if (e.euCardNumber.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: Biztosítási kártya száma!"), tabEForm,
                     CaseField::EuCardNumber);
            if (!(dottedDate(e.euCardExpiry) > QLatin1String("1900.01.01")))
                stop(QStringLiteral("Kötelezően kitöltendő mező: Biztosítási kártya lejárati ideje!"),
                     tabEForm, CaseField::EuCardExpiry);
            if (e.euInsurerId.trimmed().isEmpty())
                stop(QStringLiteral("Kötelezően kitöltendő mező: Külföldi biztosító azonosító száma!"),
                     tabEForm, CaseField::EuInsurerId);
        }
    }

    // A case's procedure rows in one text for the change log: "kód fog felszín BNO ×db", "; " between.
    QString procedureList(qlonglong id) {
        // Columns are read by position: code, tooth, surface and BNO, with empty ones skipped,
        // then the quantity. Code "X", tooth "15", surface "MD", no BNO and quantity 2 give "X 15
        // MD ×2".
        const Query q =
            db.select(QStringLiteral("SELECT BeavKod, Fogszam, Felszin, BNO, Mennyiseg FROM VegzettBeav "
                                     "WHERE EsetID=:id ORDER BY BeavID"),
                      {{"id", id}});
        QStringList rows;
        for (int r = 0; r < q.size(); ++r) {
            QStringList parts;
            for (int c = 0; c < 4; ++c)
                if (const QString v = q.value(r, c).toString().trimmed(); !v.isEmpty()) parts << v;
            rows << parts.join(u' ') + QStringLiteral(" ×") + q.value(r, 4).toString();
        }
        return rows.join(QStringLiteral("; "));
    }

    // Every write in one transaction, then the confirmation.
    void write() {
        const AppState& app = AppState::instance();
        const bool eu = PaymentCategory::of(e.categoryEntry).isEu();
        try {
            // Nothing below stays unless commit() is reached; a Stop or DbError leaves the
            // transaction uncommitted.
            Transaction tr(db);
            // The sex chosen in the window goes to the patient.
            if (e.sexPos != e.patientSex)
                db.update(QStringLiteral("Betegtorzs"), {{"nem", e.sexPos}}, QStringLiteral("Azonosito"),
                          e.patientId);
            // The case row, new or changed.
            Fields f{
                {"FelvDatum", dottedDate(e.visitDate)},
                {"FelvIdo", e.visitTime.toString(QStringLiteral("hh:mm"))},
                {"RendeloKod", surgery},
                {"Orvoskod", e.doctorEntry.left(5)},
                {"KuldoKod", e.kuldoKod},
                {"TAJ", e.taj},
                {"TajTipus", e.tajType},
                {"Terites", e.categoryEntry.left(2)},
                {"Naplo", naplo},
                {"megj", e.megj},
                {"user", app.currentUser},
                {"korr", res.korr ? 1 : 0},
                {"torlo", e.torlo ? 1 : 0},
                {"Borv_azon", e.borvAzon},
                {"Badat", e.badat},
                {"Rterdij", e.rterdij.trimmed()},
                {"ElszNyil", e.elszNyilPos == 1 ? QStringLiteral("60") : QString()},
            };
            // A correction is stamped with today's date.
            if (res.korr) f.push_back({"korr_datum", dottedDate(Clock::today())});
            int volume = 0;
            // The volume is stored only when its text sorts above "0" and parses as a whole
            // number.
            if (e.kotetszam > QLatin1String("0") && wholeNumber(e.kotetszam, &volume))
                f.push_back({"kotetszam", volume});
            if (e.tappenzPos > 0) {
                f.push_back({"TappenzKod", QString::number(e.tappenzPos)});
                f.push_back({"TappenzDatum", dottedDate(e.tappenzDate)});
            }
            // The TALVE fields are written only when the last insurance check is valid, so an
            // invalid one leaves stored values alone on update.
            if (app.lastInsurance.valid) {
                f.push_back({"TALVE_trankod", app.lastInsurance.tranKod});
                f.push_back({"TALVE_jv", app.lastInsurance.jogviszony});
            }
            qlonglong id = 0;
            if (e.newCase) {
                f.push_back({"BetegID", e.patientId});
                id = db.insert(QStringLiteral("Eset"), f);
            } else {
                // The case may have been deleted since it was opened; stopping here throws Stop
                // inside the transaction and rolls back the sex update too.
                if (db.select(QStringLiteral("SELECT EsetID FROM Eset WHERE EsetID=:id"), {{"id", caseId}})
                        .isEmpty())
                    stop(QStringLiteral("Nem található a kiválasztott eset!"), tabNone, CaseField::None);
                db.update(QStringLiteral("Eset"), f, QStringLiteral("EsetID"), caseId);
                id = caseId;
            }
            // Procedures replace the stored ones; the log gets the list before and after in one row.
            db.lockChain();
            // Read before the delete so the log can compare the stored list with the new one.
            const QString before = procedureList(id);
            db.exec(QStringLiteral("DELETE FROM VegzettBeav WHERE EsetID=:mvEsetazon"), {{"mvEsetazon", id}});
            {
                // One prepared insert is bound, executed and reset for each row, in list order.
                Statement ins(
                    db, QStringLiteral(
                            "INSERT INTO VegzettBeav (EsetID, BeavKod, BNO, Fogszam, Felszin, Mennyiseg) "
                            "VALUES (:e, :k, :b, :f, :s, :m)"));
                for (const ProcedureRow& r : e.rows) {
                    ins.bind({{"e", id},
                              {"k", r.kod},
                              {"b", r.bno},
                              {"f", r.fogszam},
                              {"s", r.felszin},
                              {"m", r.mennyiseg}});
                    ins.execute();
                    ins.reset();
                }
            }
            // Nothing is logged when the text is unchanged. An empty list before means the
            // procedures are logged as an insert.
            if (const QString after = procedureList(id); after != before) {
                audit::Entry log;
                log.action = before.isEmpty() ? audit::action::kInsert : audit::action::kUpdate;
                log.table = QStringLiteral("VegzettBeav");
                log.key = QString::number(id);
                log.patientId = e.patientId;
                log.caseId = id;
                log.changes.push_back({QStringLiteral("beavatkozások"), before, after});
                audit::record(db, log);
            }
            // EU form data.
            if (eu) {
                // The form id is the text before the first dash, so "A-B" stores "A"; without a
                // dash the whole entry is used.
                const int dash = e.formTypeEntry.indexOf(u'-');
                Fields eu{
                    {"EsetID", id},
                    {"BetegID", e.patientId},
                    {"Nyomt_azon", dash < 0 ? e.formTypeEntry : e.formTypeEntry.left(dash)},
                    {"Nyomt_toldat", dottedDate(e.formValidFrom)},
                    {"Nyomt_igdat", dottedDate(e.formValidTo)},
                };
                const bool has =
                    !db.select(QStringLiteral("SELECT EsetID FROM Eset_EU WHERE EsetID=:id"), {{"id", id}})
                         .isEmpty();
                // An existing case without an EU row gets one inserted rather than updated.
                if (e.newCase || !has)
                    db.insert(QStringLiteral("Eset_EU"), eu);
                else
                    db.update(QStringLiteral("Eset_EU"), eu, QStringLiteral("EsetID"), id);
            }
            tr.commit();
            // Set only after commit, so a failed save leaves the id at its default.
            res.esetId = id;
        } catch (const Stop&) {
            return; // rolled back: not even the sex update stays
        } catch (const DbError&) {
            // The result is not marked saved, and whatever the checks added stays in the verdict
            // ahead of this error.
            res.message = QStringLiteral("Hiba történt az adatok lemezre írásakor!");
            res.caption = QStringLiteral("Adatbázis hiba!");
            res.verdict << Finding::error(res.message, res.caption);
            return;
        }
        // Confirmation.
        res.saved = true;
        res.verdict << Finding::info(QStringLiteral("Adatok rögzítve!"), QStringLiteral("Adatbevitel kész"));
    }

    const CaseEdit& e;
    const Answers& answers;
    Database& db;
    CaseSaveResult res;
    qlonglong caseId = 0;
    QString surgery;
    int naplo = 0;
};

} // namespace

// Gives the column name a finding refers to; None gives an empty name.
QString caseFieldName(CaseField f) {
    switch (f) {
    case CaseField::None:
        return {};
    case CaseField::Taj:
        return QStringLiteral("TAJ");
    case CaseField::TajType:
        return QStringLiteral("TajTipus");
    case CaseField::LogNumber:
        return QStringLiteral("Naplo");
    case CaseField::Surgery:
        return QStringLiteral("RendeloKod");
    case CaseField::FormType:
        return QStringLiteral("Nyomt_azon");
    case CaseField::ReferringUnit:
        return QStringLiteral("KuldoKod");
    case CaseField::ReferringDoctor:
        return QStringLiteral("Borv_azon");
    case CaseField::ReferringLogNumber:
        return QStringLiteral("Badat");
    case CaseField::Doctor:
        return QStringLiteral("Orvoskod");
    case CaseField::Category:
        return QStringLiteral("Terites");
    case CaseField::BirthDate:
        return QStringLiteral("szuldatum");
    case CaseField::Sex:
        return QStringLiteral("nem");
    case CaseField::EuFirstName:
        return QStringLiteral("euFirstName");
    case CaseField::EuLastName:
        return QStringLiteral("euLastName");
    case CaseField::EuSex:
        return QStringLiteral("euSex");
    case CaseField::EuInsuranceNumber:
        return QStringLiteral("euInsuranceNumber");
    case CaseField::EuCardNumber:
        return QStringLiteral("euCardNumber");
    case CaseField::EuCardExpiry:
        return QStringLiteral("euCardExpiry");
    case CaseField::EuInsurerId:
        return QStringLiteral("euInsurerId");
    }
    return {};
}

// A new Saver per call, so no state carries over between attempts.
CaseSaveResult CaseStore::save(const CaseEdit& e, const Answers& answers) {
    return Saver(e, answers, m_db).run();
}

// Text fields are read by column name; korr and torlo are true for any nonzero value.
Case Case::fromRow(const Query& cases, int row) {
    auto text = [&](const char* c) { return cases.text(row, QLatin1String(c)); };
    Case c;
    c.esetId = cases.value(row, QStringLiteral("EsetID")).toLongLong();
    c.naplo = text("Naplo");
    c.kotetszam = text("kotetszam");
    c.rendeloKod = text("Rendelokod");
    c.orvosKod = text("Orvoskod");
    c.borvAzon = text("Borv_azon");
    c.kuldoKod = text("Kuldokod");
    c.badat = text("Badat");
    c.rterdij = text("Rterdij");
    c.category = PaymentCategory(text("Terites"));
    c.talveDatum = text("TALVE_datum");
    c.talveJv = text("TALVE_Jv");
    c.talveTrankod = text("TALVE_trankod");
    c.felvdatum = text("Felvdatum");
    c.felvido = text("Felvido");
    c.tappenzkod = text("Tappenzkod");
    c.tappenzDatum = text("TappenzDatum");
    c.elsznyil = text("Elsznyil");
    c.megj = text("megj");
    c.korr = cases.value(row, QStringLiteral("korr")).toInt() != 0;
    c.torlo = cases.value(row, QStringLiteral("torlo")).toInt() != 0;
    c.korrDatum = text("korr_datum");
    c.korrJDatum = text("korr_j_datum");
    return c;
}

// The year match relies on FelvDatum starting with the year, as in dotted dates. When several
// cases match, the one with the lowest EsetID wins, and no match gives 0.
qlonglong CaseStore::patientOfLogNumber(int naplo, const QString& surgery, const QDate& visit) {
    const Query q = m_db.select(
        QStringLiteral("SELECT BetegID FROM Eset WHERE Naplo=:n AND RendeloKod=:r AND "
                       "FelvDatum LIKE :y ORDER BY EsetID"),
        {{"n", naplo}, {"r", surgery}, {"y", visit.toString(QStringLiteral("yyyy")) + QLatin1Char('%')}});
    return q.isEmpty() ? 0 : q.value(0, 0).toLongLong();
}

} // namespace zk
