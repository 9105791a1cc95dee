#include "patients_data.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

namespace zk::bench {

namespace {
QString validTaj(int n) {
    QString s = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (i % 2 == 0 ? 3 : 7) * (s[i].unicode() - u'0');
    return s + QString::number(sum % 10);
}
} // namespace

void fillPatients(Database& db, int count) {
    const QStringList family{
        "Nagy",    "Kovács",  "Tóth",     "Szabó",   "Horváth", "Varga",   "Kiss",     "Molnár",   "Németh",
        "Farkas",  "Balogh",  "Papp",     "Takács",  "Juhász",  "Lakatos", "Mészáros", "Oláh",     "Simon",
        "Rácz",    "Fekete",  "Szilágyi", "Török",   "Fehér",   "Balázs",  "Gál",      "Kis",      "Szűcs",
        "Kocsis",  "Orsós",   "Pintér",   "Fodor",   "Szalai",  "Sipos",   "Magyar",   "Lukács",   "Gulyás",
        "Biró",    "Király",  "Katona",   "László",  "Jakab",   "Bogdán",  "Balog",    "Sándor",   "Boros",
        "Fazekas", "Kelemen", "Antal",    "Somogyi", "Orosz",   "Fülöp",   "Veres",    "Budai",    "Vincze",
        "Hegedűs", "Deák",    "Pap",      "Bálint",  "Illés",   "Pál",     "Vass",     "Szőke",    "Fábián",
        "Vörös",   "Lengyel", "Bognár",   "Bodnár",  "Jónás",   "Szücs",   "Hajdu",    "Halász",   "Máté",
        "Székely", "Kozma",   "Gáspár",   "Pásztor", "Bakos",   "Dudás",   "Major",    "Orbán",    "Hegedüs",
        "Virág",   "Barta",   "Ádám",     "Éles",    "Ötvös",   "Újvári",  "Csonka",   "Zsigmond", "Dobos"};
    const QStringList given{"István",    "László",   "József",  "János", "Zoltán", "Sándor",
                            "Gábor",     "Ferenc",   "Attila",  "Péter", "Tamás",  "Zsolt",
                            "Mária",     "Erzsébet", "Katalin", "Ilona", "Éva",    "Anna",
                            "Zsuzsanna", "Margit",   "Judit",   "Ágnes", "Andrea", "Erika",
                            "Őrs",       "Ödön",     "Ürsula",  "Csaba", "Gyula",  "Levente"};
    const QStringList towns{"Budapest",    "Debrecen",  "Szeged",         "Miskolc",     "Pécs", "Győr",
                            "Nyíregyháza", "Kecskemét", "Székesfehérvár", "Szombathely", "Érd",  "Tatabánya",
                            "Kaposvár",    "Eger"};
    QRandomGenerator rng(20261213);
    Transaction tr(db);
    Statement st(
        db, QStringLiteral("INSERT INTO Betegtorzs (TAJ, TajTip, Nev, szuldatum, irszam, varos, utca, "
                           "telefonszam, allampolg, nem, user, terkat2, torolve, fog3) VALUES (:taj, '1', "
                           ":nev, :szul, :irsz, :varos, :utca, :tel, 'HUN', :nem, :user, '01', :tor, :fog)"));
    for (int i = 0; i < count; ++i) {
        const QString nev = family[rng.bounded(family.size())] + u' ' + given[rng.bounded(given.size())];
        const QDate birth = QDate(1930, 1, 1).addDays(rng.bounded(30000));
        st.bind(QStringLiteral("taj"), validTaj(10000000 + i));
        st.bind(QStringLiteral("nev"), nev);
        st.bind(QStringLiteral("szul"), dottedDate(birth));
        st.bind(QStringLiteral("irsz"), QString::number(1000 + rng.bounded(9000)));
        st.bind(QStringLiteral("varos"), towns[rng.bounded(towns.size())]);
        st.bind(QStringLiteral("utca"), QStringLiteral("Fő utca %1.").arg(rng.bounded(200) + 1));
        st.bind(QStringLiteral("tel"), QStringLiteral("06-30-%1").arg(rng.bounded(10000000)));
        st.bind(QStringLiteral("nem"), int(rng.bounded(2)) + 1);
        st.bind(QStringLiteral("user"), i % 2 ? QStringLiteral("asszisztens") : QStringLiteral("dr"));
        st.bind(QStringLiteral("tor"), i % 50 == 0 ? 1 : 0);
        st.bind(QStringLiteral("fog"), i % 3 == 0 ? QVariant(QStringLiteral("6")) : QVariant());
        st.execute();
        st.reset();
    }
    tr.commit();
}

} // namespace zk::bench
