/*
 * Picks and checks log numbers against the Eset table.
 */
#include "care/lognumber.h"

namespace zk {

NextLogNumber nextLogNumber(const QString& surgery, const QString& dottedVisitDate, const QString& taj,
                            const Answers& answers, Database& db) {
    // ORDER BY EsetID makes the first case of that day the one whose number is offered.
    const Query today =
        db.select(QStringLiteral("SELECT Naplo FROM Eset WHERE FelvDatum=:d AND TAJ=:taj AND RendeloKod=:r "
                                 "ORDER BY EsetID"),
                  {{"d", dottedVisitDate}, {"taj", taj}, {"r", surgery}});
    if (!today.isEmpty()) {
        const QString n = today.text(0, QStringLiteral("Naplo"));
        if (!answers.contains(kKeepTodaysLogNumber))
            return {0, Verdict{{Finding::ask(kKeepTodaysLogNumber,
                                             QStringLiteral("Figyelem, a mai napon már ellátott beteg! Mai "
                                                            "naplósorszám (") +
                                                 n + QStringLiteral(") használata?"),
                                             QStringLiteral("Naplósorszám meghatározás"))}}};
        // A No answer falls through to the year's next number.
        if (answers.value(kKeepTodaysLogNumber)) return {n.toInt(), {}};
    }
    // The year is the first four characters of the dotted visit date. When the surgery has no case
    // that year, Max is null, next becomes 0 and the result is 1.
    const QVariant max =
        db.scalar(QStringLiteral("SELECT Max(Naplo)+1 AS Maxnaplo FROM Eset WHERE Left(FelvDatum,4)=:ev "
                                 "AND RendeloKod=:rendkod"),
                  {{"ev", dottedVisitDate.left(4)}, {"rendkod", surgery}});
    const int next = max.isNull() ? 0 : max.toInt();
    return {next > 0 ? next : 1, {}};
}

bool logNumberFree(const QString& surgery, const QString& year, qlonglong patientId, qlonglong caseId,
                   int number, Database& db) {
    // LIMIT 1 is enough, because one clashing case already makes the number taken.
    return db
        .select(QStringLiteral("SELECT EsetID FROM Eset WHERE Left(FelvDatum,4)=:ev AND BetegID<>:beteg "
                               "AND RendeloKod=:rendkod AND Naplo=:naplosorsz AND EsetID<>:eset_id LIMIT 1"),
                {{"ev", year},
                 {"beteg", patientId},
                 {"rendkod", surgery},
                 {"naplosorsz", number},
                 {"eset_id", caseId}})
        .isEmpty();
}

} // namespace zk
