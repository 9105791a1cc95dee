#include "data/upgrade.h"

#include "data/audit.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "data/ui.h"

#include <QHash>

namespace zk {

using schema::quoteIdent;

namespace {

Database& db() {
    return Database::main();
}

int count(const QString& sql, const Params& params = {}) {
    return db().scalar(sql, params).toInt();
}

// Adds a field with an ALTER TABLE statement when it is missing.
void addColumn(const QString& table, const QString& field, const QString& type) {
    if (FieldExists(table, field)) return;
    ExecSql(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteIdent(table), quoteIdent(field), type));
}
QString text(int size) {
    return JetTypeSql(jetText, size);
}
const QString& bit() {
    static const QString t = JetTypeSql(jetBit, 0);
    return t;
}

void structureMessage() {
    MyMessage(QStringLiteral("Hiba történt az adatbázis-struktúra módosításkor!"), mkError, mbOk,
              QStringLiteral("Adatbázis hiba!"));
}

// AddField of the shared routines; a table that could not be created stops the upgrade.
void addField(const QString& table, const QString& field, int jetType, int size = 0,
              bool createTable = false) {
    AddField(table, field, createTable, 0, false, false, size, jetType);
    if (createTable && !db().tableExists(table))
        throw UpgradeStopped(QStringLiteral("Hiba történt az adatbázis-struktúra módosításkor!"));
}

// "ALTER COLUMN": the engine rebuilds the table with the new declared type.
void alterColumns(const QString& table, const QMap<QString, QString>& types) {
    schema::rebuildTable(db(), table, types);
}

class Upgrade {
  public:
    explicit Upgrade(const ProgressFn& fn) : m_progress(fn) {}
    void run();

  private:
    // Shipped rows the upgrade writes (categories, identifier types, document types …).
    const TableFile& shipped(const QString& file) {
        auto it = m_files.find(file);
        if (it == m_files.end()) it = m_files.insert(file, shippedTable(file));
        return it.value();
    }
    QVariant shippedValue(const QString& file, const QString& keyField, const QString& key,
                          const QString& field) {
        const TableFile& tf = shipped(file);
        const int k = tf.column(keyField), v = tf.column(field);
        for (const auto& row : tf.rows)
            if (k >= 0 && v >= 0 && row[k].toString() == key) return row[v];
        throw DbError(QStringLiteral("%1: nincs %2 sor").arg(file, key));
    }
    void insertShipped(const QString& file, const QString& table) {
        Transaction t(db());
        insertRows(db(), table, shipped(file));
        t.commit();
    }

    bool hasCategory(const QString& code) {
        return count(QStringLiteral("SELECT count(*) FROM Terites WHERE TerKat=:k"), {{"k", code}}) > 0;
    }
    QString categoryText(const QString& code) {
        return shippedValue(QStringLiteral("Terites.tsv"), QStringLiteral("TerKat"), code,
                            QStringLiteral("Leiras"))
            .toString();
    }
    void insertCategory(const QString& code) {
        ExecSql(QStringLiteral("INSERT INTO Terites (TerKat, Leiras) VALUES (:k, :l)"),
                {{"k", code}, {"l", categoryText(code)}});
    }
    void rewriteCategory(const QString& code) {
        ExecSql(QStringLiteral("UPDATE Terites SET Leiras=:l WHERE TerKat=:k"),
                {{"k", code}, {"l", categoryText(code)}});
    }
    QString identifierTypeText(const QString& type) {
        return shippedValue(QStringLiteral("TajTipus.tsv"), QStringLiteral("Tipus"), type,
                            QStringLiteral("Leiras"))
            .toString();
    }

    // A refresh runs at its step when every field it writes exists; otherwise it is deferred to
    // the end of the run, when the later steps have added those fields.
    bool fieldsExist(CodeRefresh which) {
        const QStringList have = db().fields(QStringLiteral("FOGBEAV"));
        for (const QString& f : refreshFields(which))
            if (!have.contains(f, Qt::CaseInsensitive)) return false;
        return true;
    }
    void refreshOrDefer(CodeRefresh which, bool& pending) {
        if (fieldsExist(which))
            applyCodeRefresh(which, m_progress);
        else
            pending = true;
    }
    bool pointsRefreshDue() {
        return count(QStringLiteral("SELECT count(*) FROM FOGBEAV WHERE kod='TB007' AND pont=600")) > 0;
    }
    bool pointValuesDue() {
        return count(QStringLiteral("SELECT count(*) FROM FOGBEAV WHERE kod='TA111' AND ik_tanev=1")) > 0;
    }

    void alwaysStatements(); // code-table fixes run on every start
    void changeLog();        // the change log's table, insert-only for the workstations
    void talveLogFields();   // fields of the online-check log
    void oraszamDouble();    // surgery hours as a fraction
    void fkeySize();         // three-character function keys of macros

    ProgressSink m_progress;
    QHash<QString, TableFile> m_files;
    bool m_r1Pending = false, m_r2Pending = false, m_r3Pending = false;
    bool m_r5Due = false;
    bool m_talveLogPending = false;
};

void Upgrade::talveLogFields() {
    addColumn(QStringLiteral("TALVElog"), QStringLiteral("tipus"), text(2));
    addColumn(QStringLiteral("TALVElog"), QStringLiteral("orvkod"), text(5));
    addColumn(QStringLiteral("TALVElog"), QStringLiteral("indok"), text(50));
    addColumn(QStringLiteral("TALVElog"), QStringLiteral("jegy"), text(50));
    ExecSql(QStringLiteral("UPDATE  TALVElog Set Tipus='OJ'"));
}

void Upgrade::oraszamDouble() {
    if (FieldExists(QStringLiteral("Rendelo"), QStringLiteral("oraszam")) &&
        !schema::isDouble(db(), QStringLiteral("Rendelo"), QStringLiteral("oraszam")))
        alterColumns(QStringLiteral("Rendelo"), {{QStringLiteral("oraszam"), QStringLiteral("DOUBLE")}});
}

void Upgrade::fkeySize() {
    if (schema::textSize(db(), QStringLiteral("Macros"), QStringLiteral("Fkey")) == 2)
        alterColumns(QStringLiteral("Macros"), {{QStringLiteral("Fkey"), text(3)}});
}

// Old numeric payment category -> code (the terkat2 conversion); values not listed give no code.
const QVector<std::pair<int, const char*>>& terkatCodes() {
    static const QVector<std::pair<int, const char*>> m{
        {1, "01"},  {2, "02"},  {3, "03"},  {4, "04"},  {5, "05"},  {6, "06"},  {7, "08"},
        {8, "09"},  {9, "0A"},  {10, "0D"}, {11, "0E"}, {12, "7B"}, {13, "7G"}, {14, "7I"},
        {15, "7K"}, {16, "7R"}, {17, "7S"}, {18, "7T"}, {19, "7U"}, {20, "0F"}};
    return m;
}
// Nested IIF over the listed old values; anything else gives NULL.
QString terkatExpression(const QVector<int>& values) {
    QString expr = QStringLiteral("NULL");
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        for (const auto& [from, to] : terkatCodes())
            if (from == *it)
                expr = QStringLiteral("iif(terkat=%1,'%2',%3)").arg(from).arg(QLatin1String(to), expr);
    return expr;
}

void Upgrade::run() {
    const QString fogbeav = QStringLiteral("Fogbeav");

    // Referral texts.
    if (!db().tableExists(QStringLiteral("BeutaloTXT"))) {
        try {
            ExecSql(QStringLiteral(
                "CREATE TABLE BeutaloTXT (ID INTEGER CONSTRAINT BeutaloTXT_PK PRIMARY KEY AUTOINCREMENT)"));
        } catch (const DbError&) {
            structureMessage();
            throw UpgradeStopped(QStringLiteral("Hiba történt az adatbázis-struktúra módosításkor!"));
        }
        addField(QStringLiteral("BeutaloTXT"), QStringLiteral("Kod"), jetText, 50);
        addField(QStringLiteral("BeutaloTXT"), QStringLiteral("Nev"), jetMemo);
    }
    // Payment categories of the t31 generation.
    if (!FieldExists(fogbeav, QStringLiteral("t31"))) {
        addColumn(fogbeav, QStringLiteral("t31"), text(2));
        refreshOrDefer(CodeRefresh::R1, m_r1Pending);
    }
    // Other screening findings as a memo.
    if (FieldExists(QStringLiteral("Szures"), QStringLiteral("Egyeb")) &&
        !schema::isMemo(db(), QStringLiteral("Szures"), QStringLiteral("Egyeb")))
        alterColumns(QStringLiteral("Szures"), {{QStringLiteral("Egyeb"), JetTypeSql(jetMemo, 0)}});
    // Point values.
    if (pointsRefreshDue()) refreshOrDefer(CodeRefresh::R2, m_r2Pending);
    if (pointValuesDue()) refreshOrDefer(CodeRefresh::R3, m_r3Pending);
    alwaysStatements();
    oraszamDouble();
    // Identifier types.
    if (count(QStringLiteral("SELECT count(*) FROM TajTipus WHERE trim(tipus)='7'")) == 0) {
        if (schema::textSize(db(), QStringLiteral("TajTipus"), QStringLiteral("Leiras")) != 150)
            alterColumns(QStringLiteral("TajTipus"), {{QStringLiteral("Leiras"), text(150)}});
        ExecSql(QStringLiteral("INSERT INTO TajTipus (Tipus, Leiras) VALUES ('7', :l)"),
                {{"l", identifierTypeText("7")}});
        for (const char* t : {"1", "2", "3", "5", "6", "9"})
            ExecSql(QStringLiteral("UPDATE TajTipus SET Leiras=:l WHERE Tipus=:t"),
                    {{"t", QString::fromLatin1(t)}, {"l", identifierTypeText(QString::fromLatin1(t))}});
    }
    // Country table.
    if (count(QStringLiteral("SELECT count(*) FROM Allampolgar WHERE orszag='Ausztrália' AND kod='AUS'")) ==
        0)
        refreshCountries(m_progress);
    // Download password flag of users.
    addColumn(QStringLiteral("User"), QStringLiteral("download_pw"), bit());
    // Identifier type 9, inserted with the text of its time (doubled spaces, trailing space).
    if (count(QStringLiteral("SELECT count(*) FROM TajTipus WHERE Tipus='9'")) == 0)
        ExecSql(QStringLiteral(
            "INSERT INTO TajTipus (Tipus, Leiras) VALUES ('9', 'Személyazonosító  a  menekült,  menedékes  "
            "és  oltalmazott  státusz  kérelmezését megelőzően nyújtott ellátás során ')"));
    // Birth name fields of patients.
    if (!FieldExists(QStringLiteral("Betegtorzs"), QStringLiteral("lkNev"))) {
        addColumn(QStringLiteral("Betegtorzs"), QStringLiteral("lkNev"), text(80));
        addColumn(QStringLiteral("Betegtorzs"), QStringLiteral("aNev"), text(80));
    }
    // Longer EU form identifiers.
    if (schema::textSize(db(), QStringLiteral("Eset_eu"), QStringLiteral("Nyomt_azon")) == 5)
        alterColumns(QStringLiteral("Eset_eu"), {{QStringLiteral("Nyomt_azon"), text(50)}});
    // A log table that does not exist yet is created with the report fields below; its fields follow there.
    if (!FieldExists(QStringLiteral("TALVElog"), QStringLiteral("tipus"))) {
        if (db().tableExists(QStringLiteral("TALVElog")))
            talveLogFields();
        else
            m_talveLogPending = true;
    }
    // Category 0W and its table. The test is on the category: a database with 0W but no NEKtipus
    // keeps it that way.
    if (!hasCategory(QStringLiteral("0W"))) {
        insertCategory(QStringLiteral("0W"));
        addField(QStringLiteral("NEKtipus"), QStringLiteral("Azonosito"), jetCounter, 0, true);
        addField(QStringLiteral("NEKtipus"), QStringLiteral("Kod"), jetText, 6);
        addField(QStringLiteral("NEKtipus"), QStringLiteral("Nev"), jetText, 100);
        insertShipped(QStringLiteral("NEKtipus.tsv"), QStringLiteral("NEKtipus"));
    }
    // t30 column, set to 0W.
    if (!FieldExists(fogbeav, QStringLiteral("t30"))) {
        addColumn(fogbeav, QStringLiteral("t30"), text(2));
        ExecSql(QStringLiteral("UPDATE fogbeav set t30='0W'"));
    }
    // Categories 0T, 0V and 0Y.
    if (!hasCategory(QStringLiteral("0T")))
        for (const char* c : {"0T", "0V", "0Y"})
            insertCategory(QString::fromLatin1(c));
    // t27-t29 columns for those categories.
    if (!FieldExists(fogbeav, QStringLiteral("t27"))) {
        for (const auto& [f, c] : {std::pair{"t27", "0T"}, std::pair{"t28", "0V"}, std::pair{"t29", "0Y"}}) {
            addColumn(fogbeav, QString::fromLatin1(f), text(2));
            ExecSql(QStringLiteral("UPDATE fogbeav set %1=:c").arg(QString::fromLatin1(f)),
                    {{"c", QString::fromLatin1(c)}});
        }
    }
    // Who deleted a case.
    addColumn(QStringLiteral("Eset"), QStringLiteral("torlo"), bit());
    // Mail settings of the institution.
    if (!FieldExists(QStringLiteral("Intezet"), QStringLiteral("mailusr"))) {
        addColumn(QStringLiteral("Intezet"), QStringLiteral("mailsrv"), text(30));
        addColumn(QStringLiteral("Intezet"), QStringLiteral("mailusr"), text(30));
        addColumn(QStringLiteral("Intezet"), QStringLiteral("mailpw"), text(20));
        addColumn(QStringLiteral("Intezet"), QStringLiteral("mailenable"), bit());
    }
    // Category 0H with its t26 column.
    if (!hasCategory(QStringLiteral("0H"))) {
        if (!FieldExists(fogbeav, QStringLiteral("t26"))) {
            addColumn(fogbeav, QStringLiteral("t26"), text(2));
            ExecSql(QStringLiteral("UPDATE fogbeav set t26='0H'"));
        }
        insertCategory(QStringLiteral("0H"));
    }
    // New texts of 7I and 7R, only when the category is unambiguous.
    {
        const Query q = db().select(QStringLiteral("SELECT Leiras FROM Terites WHERE TerKat='7I'"));
        if (q.size() == 1 && q.str(QStringLiteral("Leiras")).contains(QLatin1String("60"))) {
            rewriteCategory(QStringLiteral("7I"));
            rewriteCategory(QStringLiteral("7R"));
        }
    }
    // Category 00 with its t25 column.
    if (!hasCategory(QStringLiteral("00"))) insertCategory(QStringLiteral("00"));
    if (!FieldExists(fogbeav, QStringLiteral("t25"))) {
        addColumn(fogbeav, QStringLiteral("t25"), text(2));
        ExecSql(QStringLiteral("UPDATE fogbeav set t25='00'"));
    }
    // The 0G generation of category texts.
    if (!hasCategory(QStringLiteral("0G"))) {
        for (const char* c : {"01", "02", "03", "05", "06", "7U", "09", "0E"})
            rewriteCategory(QString::fromLatin1(c));
        insertCategory(QStringLiteral("0G"));
        rewriteCategory(QStringLiteral("0F"));
        for (const char* c : {"0K", "0M", "0R"})
            insertCategory(QString::fromLatin1(c));
    }
    // Correction fields of cases.
    if (!FieldExists(QStringLiteral("Eset"), QStringLiteral("korr"))) {
        addColumn(QStringLiteral("Eset"), QStringLiteral("korr"), bit());
        addColumn(QStringLiteral("Eset"), QStringLiteral("korr_datum"), text(11));
        addColumn(QStringLiteral("Eset"), QStringLiteral("korr_j_datum"), text(11));
    }
    // Service level and the t1-t20 columns.
    if (!FieldExists(fogbeav, QStringLiteral("t2"))) {
        m_progress.show(10);
        addColumn(fogbeav, QStringLiteral("szint"), text(4));
        for (int i = 1; i <= 20; ++i)
            addColumn(fogbeav, QStringLiteral("t%1").arg(i), text(2));
    }
    // Repeat interval and the t21-t24 columns.
    if (!FieldExists(fogbeav, QStringLiteral("t21"))) {
        m_progress.show(10);
        addColumn(fogbeav, QStringLiteral("ik_nap"), JetTypeSql(jetLong, 0));
        for (int i = 21; i <= 24; ++i)
            addColumn(fogbeav, QStringLiteral("t%1").arg(i), text(2));
        m_r5Due = true;
    }
    // Service level of surgeries, volume of cases.
    addColumn(QStringLiteral("Rendelo"), QStringLiteral("ellszint"), text(1));
    addColumn(QStringLiteral("Eset"), QStringLiteral("kotetszam"), JetTypeSql(jetLong, 0));
    // Numeric payment category -> code.
    if (!FieldExists(QStringLiteral("Betegtorzs"), QStringLiteral("terkat2"))) {
        m_progress.show(20);
        addColumn(QStringLiteral("Betegtorzs"), QStringLiteral("terkat2"), text(2));
        m_progress.set(30);
        ExecSql(QStringLiteral("UPDATE Betegtorzs SET terkat2=%1")
                    .arg(terkatExpression({1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15})));
        m_progress.set(40);
        ExecSql(QStringLiteral("UPDATE Betegtorzs SET terkat2=%1 WHERE terkat IN(8,16,17,18,19,20)")
                    .arg(terkatExpression({8, 16, 17, 18, 19, 20})));
        if (!hasCategory(QStringLiteral("0S"))) {
            addField(QStringLiteral("Allampolgar"), QStringLiteral("id"), jetCounter);
            ExecSql(QStringLiteral(
                "UPDATE Terites SET Leiras='Költségvetésből támogatott ellátás' WHERE TerKat='09'"));
            insertCategory(QStringLiteral("0S"));
        }
        m_progress.set(50);
    }
    // Fields of doctors, patient pictures and procedure codes.
    addField(QStringLiteral("Orvosok"), QStringLiteral("fiktiv"), jetBit);
    addField(QStringLiteral("Beteg_blob"), QStringLiteral("id"), jetCounter);
    addField(QStringLiteral("Beteg_blob"), QStringLiteral("picnote"), jetMemo);
    addField(fogbeav, QStringLiteral("ERV"), jetText, 11);
    addField(fogbeav, QStringLiteral("MinIdo"), jetLong);
    addField(fogbeav, QStringLiteral("Kizaro5"), jetText, 5);
    addField(fogbeav, QStringLiteral("Kizaro6"), jetText, 5);
    addField(fogbeav, QStringLiteral("BNO"), jetText, 5);
    addField(fogbeav, QStringLiteral("jeloles"), jetText, 10);
    // Two-character tooth marking.
    if (schema::textSize(db(), fogbeav, QStringLiteral("Jel")) == 1)
        alterColumns(fogbeav, {{QStringLiteral("Jel"), text(2)}});
    // Marks.
    if (count(QStringLiteral(
            "SELECT count(*) FROM FOGBEAV WHERE kod='FA002' AND trim(coalesce(jeloles,''))=''")) > 0) {
        ExecSql(QStringLiteral(
            "UPDATE FOgbeav Set Jeloles='+' WHERE kod in('FA002','FA013','FA014','FA016','FA010','FA018',"
            "'FA019','FA220','FA221')"));
        ExecSql(QStringLiteral("UPDATE FOgbeav Set Jeloles='++' WHERE kod in('TA170','TA183')"));
        ExecSql(QStringLiteral("UPDATE FOgbeav Set Jeloles='+++' WHERE kod in('TA120','TA121')"));
    }
    // Longer macro identifiers and proxy credentials.
    if (schema::textSize(db(), QStringLiteral("Macros"), QStringLiteral("azonosito")) == 12)
        alterColumns(QStringLiteral("Macros"), {{QStringLiteral("azonosito"), text(50)}});
    if (schema::textSize(db(), QStringLiteral("Intezet"), QStringLiteral("prxyuser")) == 20)
        alterColumns(QStringLiteral("Intezet"),
                     {{QStringLiteral("prxyuser"), text(50)}, {QStringLiteral("prxypass"), text(50)}});
    // Country code GFR.
    if (count(QStringLiteral("SELECT count(*) FROM Allampolgar WHERE kod='GFR'")) == 0)
        ExecSql(QStringLiteral("INSERT INTO Allampolgar (ORSZAG, kod) VALUES ('Németország', 'GFR')"));
    // Visit-fee tables of the year the exemption list changed.
    if (count(QStringLiteral("SELECT count(*) FROM VizitdijFM")) == 6)
        ExecSql(QStringLiteral("DELETE FROM VizitdijFM WHERE kod='06'"));
    if (count(QStringLiteral("SELECT count(*) FROM Vizitdij")) == 5)
        ExecSql(QStringLiteral("INSERT INTO Vizitdij (kod, nev) VALUES ('06', :n)"),
                {{"n", shippedValue(QStringLiteral("Vizitdij.tsv"), QStringLiteral("kod"),
                                    QStringLiteral("06"), QStringLiteral("nev"))}});
    // Longer category texts, longer function keys.
    if (schema::textSize(db(), QStringLiteral("Terites"), QStringLiteral("Leiras")) == 100)
        alterColumns(QStringLiteral("Terites"), {{QStringLiteral("Leiras"), text(200)}});
    fkeySize();
    // Fields and tables of the report, the online check and the point value.
    for (const auto& [t, f, type, size] : {std::tuple{"Eset", "ElszNyil", jetText, 2},
                                           {"Eset", "TALVE_trankod", jetText, 30},
                                           {"Eset", "TALVE_jv", jetText, 1},
                                           {"Eset", "Borv_azon", jetText, 5},
                                           {"Eset", "Badat", jetText, 9},
                                           {"Eset", "Rterdij", jetText, 6},
                                           {"Jelentes", "BORV_AZON", jetText, 5},
                                           {"Jelentes", "BADAT", jetText, 9},
                                           {"Jelentes", "RTERDIJ", jetText, 6},
                                           {"Jelentes", "NEM", jetText, 1},
                                           {"Jelentes", "ELSZNYIL", jetText, 2},
                                           {"Jelentes", "trankod", jetText, 30},
                                           {"Macros", "Fkey", jetText, 2},
                                           {"Intezet", "talve_u", jetText, 30},
                                           {"Intezet", "talve_p", jetText, 30},
                                           {"Intezet", "prxyhost", jetText, 25},
                                           {"Intezet", "prxyuser", jetText, 50},
                                           {"Intezet", "prxypass", jetText, 50}})
        addField(QString::fromLatin1(t), QString::fromLatin1(f), type, size);
    addField(QStringLiteral("Ftpont"), QStringLiteral("Idoszak"), jetText, 7, true);
    addField(QStringLiteral("Ftpont"), QStringLiteral("ft"), jetLong);
    addField(QStringLiteral("Eset"), QStringLiteral("vdijosszeg"), jetShort);
    addField(QStringLiteral("Eset"), QStringLiteral("kotetszam"), jetShort);
    addField(QStringLiteral("Rendelo"), QStringLiteral("kotetszam"), jetShort);
    addField(QStringLiteral("Rendelo"), QStringLiteral("oraszam"), jetShort);
    addField(QStringLiteral("Szures"), QStringLiteral("Azonosito"), jetCounter);
    addField(QStringLiteral("TALVElog"), QStringLiteral("sysdate"), jetText, 11, true);
    for (const auto& [f, type, size] : {std::tuple{"syshour", jetText, 8},
                                        {"talve_user", jetText, 30},
                                        {"TAJ", jetText, 9},
                                        {"hibakod", jetText, 2},
                                        {"jogviszony", jetText, 1},
                                        {"trankod", jetText, 30},
                                        {"megj", jetMemo, 0}})
        addField(QStringLiteral("TALVElog"), QString::fromLatin1(f), type, size);
    addField(QStringLiteral("TALVEhibakod"), QStringLiteral("kod"), jetText, 2, true);
    addField(QStringLiteral("TALVEhibakod"), QStringLiteral("nev"), jetText, 200);
    // What the log-field, hours and function-key changes above could not yet do on a table or
    // field added just now.
    if (m_talveLogPending) talveLogFields();
    oraszamDouble();
    fkeySize();
    // Online-check error codes.
    if (count(QStringLiteral("SELECT count(*) FROM TALVEhibakod")) == 0)
        insertShipped(QStringLiteral("TALVEhibakod.tsv"), QStringLiteral("TALVEhibakod"));
    // Surgeries have no primary key: a code may stand in a deleted and a current row.
    if (!db().indexes(QStringLiteral("Rendelo")).isEmpty()) {
        bool hasKey = false;
        for (const auto& c : schema::columns(db(), QStringLiteral("Rendelo")))
            hasKey = hasKey || c.pk > 0;
        if (hasKey)
            schema::rebuildTable(db(), QStringLiteral("Rendelo"), {}, {}, true);
        else if (db().indexes(QStringLiteral("Rendelo"))
                     .contains(QStringLiteral("PrimaryKey"), Qt::CaseInsensitive))
            ExecSql(QStringLiteral("DROP INDEX \"PrimaryKey\""));
    }
    // Point value in forints.
    if (!schema::isDouble(db(), QStringLiteral("Ftpont"), QStringLiteral("ft"))) {
        Transaction t(db());
        ExecSql(QStringLiteral("DELETE FROM FtPont"));
        alterColumns(QStringLiteral("Ftpont"), {{QStringLiteral("ft"), QStringLiteral("DOUBLE")}});
        insertRows(db(), QStringLiteral("Ftpont"), shipped(QStringLiteral("Ftpont.tsv")));
        t.commit();
    }
    // A doctor's month of cases and procedures read from the indexes alone (the minimum-time
    // gauge reads it at every start and after every case window).
    ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Eset_Rendelo_Orvos ON Eset (RendeloKod, Orvoskod, "
                           "FelvDatum, FelvIdo)"));
    ExecSql(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS ix_VegzettBeav_EsetID_Kod ON VegzettBeav (EsetID, BeavKod, Mennyiseg)"));
    // The monthly statistics read a month's cases from this index alone.
    ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Eset_Datum_Stat ON Eset (FelvDatum, Orvoskod, "
                           "RendeloKod, Terites, korr)"));
    // The patient list reads its names, deleted flags and users from this index alone.
    ExecSql(
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Betegtorzs_Lista ON Betegtorzs (Nev, torolve, user)"));
    changeLog();
    // The t21 generation, then the refreshes deferred until their fields existed, newest
    // last so that their values stand; the point refreshes follow the category refresh R1
    // whose values trigger them.
    // A field that no step has added (a table of an odd shape) is passed over rather than
    // failing every later start.
    if (m_r5Due) applyCodeRefresh(CodeRefresh::R5, m_progress, true);
    if (m_r1Pending) applyCodeRefresh(CodeRefresh::R1, m_progress, true);
    if (m_r2Pending || (m_r1Pending && pointsRefreshDue()))
        applyCodeRefresh(CodeRefresh::R2, m_progress, true);
    if (m_r3Pending || ((m_r1Pending || m_r2Pending) && pointValuesDue()))
        applyCodeRefresh(CodeRefresh::R3, m_progress, true);
    // The fixed statements stand after the refreshes, as they do when the refreshes run in their own place.
    if (m_r1Pending || m_r2Pending || m_r3Pending) alwaysStatements();
    if (m_progress.visible()) m_progress.hide();
}

void Upgrade::changeLog() {
    // The right to read the log, given per user.
    addColumn(QStringLiteral("User"), QStringLiteral("naplo"), bit());
    if (!db().tableExists(audit::kTable)) {
        ExecSql(
            QStringLiteral(
                "CREATE TABLE Valtozasnaplo (id INTEGER PRIMARY KEY AUTOINCREMENT, ido %1, felhasznalo %2, "
                "munkaallomas %3, muvelet %4, tabla %5, kulcs %6, betegid %7, esetid %7, valtozas %6, hash "
                "%8)")
                .arg(text(19), text(50), text(100), text(12), text(40), JetTypeSql(jetMemo, 0),
                     JetTypeSql(jetLong, 0), text(64)));
        ExecSql(QStringLiteral("CREATE INDEX ix_Valtozasnaplo_Beteg ON Valtozasnaplo (betegid, id)"));
        ExecSql(QStringLiteral("CREATE INDEX ix_Valtozasnaplo_Eset ON Valtozasnaplo (esetid, id)"));
        ExecSql(QStringLiteral("CREATE INDEX ix_Valtozasnaplo_Ido ON Valtozasnaplo (ido)"));
    }
    audit::insertOnly(db());
}

// Always; the rulebook refresh at start-up fills the descriptions again.
void Upgrade::alwaysStatements() {
    ExecSql(QStringLiteral("UPDATE FOGBEAV set ik_menny=4 WHERE kod IN('TA107','TA116')"));
    ExecSql(QStringLiteral("UPDATE FOGBEAV set jel=''  WHERE kod IN('TA021')"));
    ExecSql(QStringLiteral("UPDATE FOGBEAV set leiras=''  "));
}

} // namespace

void StructureUpgrade(const ProgressFn& progress) {
    Upgrade up(progress);
    up.run();
}

bool StructureUpgradeNeeded() {
    const bool a = FieldExists(QStringLiteral("Fogbeav"), QStringLiteral("t2"));
    const bool b = FieldExists(QStringLiteral("eset"), QStringLiteral("korr"));
    const bool c = FieldExists(QStringLiteral("Fogbeav"), QStringLiteral("t21"));
    return (a == b) != c;
}

bool StructureUpgradeSucceeded() {
    return FieldExists(QStringLiteral("Fogbeav"), QStringLiteral("t2")) ==
           FieldExists(QStringLiteral("Fogbeav"), QStringLiteral("t21"));
}

} // namespace zk
