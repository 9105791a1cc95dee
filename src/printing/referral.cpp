/*
 * Builds the referral printout's single data row and picks its layout. row reads the patient's
 * record by id, joins the trimmed varos and utca fields into one address and returns a one-row
 * query whose every column is a bound value cast to text. layoutFor returns the project file and
 * project name for A5 or for A4.
 */
#include "printing/referral.h"

#include "data/rutin.h"
#include "patients/patientstore.h"

namespace zk::referral {

Query row(const Input& in) {
    const Query patient = PatientStore().row(in.patientId);
    // When no record is found for the id, every patient field reads as empty, so the row still has
    // all its columns.
    const auto field = [&](const char* name) {
        return patient.isEmpty() ? QString() : patient.text(0, QString::fromLatin1(name));
    };
    QStringList parts;
    // Blank parts are skipped, so no stray space is left: varos " X " with an empty utca gives
    // "X".
    for (const char* f : {"varos", "utca"})
        if (!field(f).trimmed().isEmpty()) parts << field(f).trimmed();
    const QString address = parts.join(QLatin1Char(' '));
    // Every value is bound, so a name such as O'Brien prints as typed. CAST keeps the columns text
    // even when a value is empty.
    return OpenSql(
        QStringLiteral("SELECT CAST(:nev AS TEXT) AS nev, CAST(:szuldat AS TEXT) AS szuldat, "
                       "CAST(:taj AS TEXT) AS taj, CAST(:an AS TEXT) AS an, CAST(:lc AS TEXT) AS lc, "
                       "CAST(:beut AS TEXT) AS beut, CAST(:naplo AS TEXT) AS naplo, "
                       "CAST(:korisme AS TEXT) AS korisme, CAST(:szoveg AS TEXT) AS szoveg"),
        {{QStringLiteral("nev"), in.name},
         {QStringLiteral("szuldat"), in.birthDate},
         {QStringLiteral("taj"), in.taj},
         {QStringLiteral("an"), field("aNev")},
         {QStringLiteral("lc"), address},
         {QStringLiteral("beut"), in.institution.left(9)},
         {QStringLiteral("naplo"), in.logNumber},
         {QStringLiteral("korisme"), in.diagnosis.trimmed()},
         {QStringLiteral("szoveg"), in.text.trimmed()}});
}

Layout layoutFor(bool a5) {
    if (a5) return {QStringLiteral("BeutaloA5.rav"), QStringLiteral("RvBeutaloA5")};
    return {QStringLiteral("BeutaloA4.rav"), QStringLiteral("RvBeutaloA4")};
}

} // namespace zk::referral
