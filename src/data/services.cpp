/*
 * Holds one table of outside-service settings, built once on first use, and derives the rest from
 * it. find() looks a setting up by section and key, giving serviceSetting and serviceSeconds the
 * default handed to the settings-file reader. check() validates an edited value by the setting's
 * kind, iniTemplate() writes every section with commented empty keys, and probeRequests() turns a
 * group plus a source of values, stored or still being edited, into connection-test requests.
 */
#include "data/services.h"

#include "data/ini.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace zk::services {

namespace {

// The path the e-report library adds to the service's address.
const QString kEreportEndpoint = QStringLiteral("/ejelentes/EJELSoapHttpPort");

// Row builder for the table: turns the UTF-8 literals, which hold accented text, into QString.
Setting s(const char* section, const char* key, const char* def, const char* label, const char* meaning,
          Kind kind) {
    return {QString::fromUtf8(section), QString::fromUtf8(key),     QString::fromUtf8(def),
            QString::fromUtf8(label),   QString::fromUtf8(meaning), kind};
}

// One section can feed several groups: section TALVE holds the keys of both the TALVE and the
// Eletut groups, and the Linkek group also reads two keys of section Egyeb.
QList<Group> build() {
    return {
        {QStringLiteral("Ejelentes"),
         QStringLiteral("E-jelentés"),
         {
             s("Ejelentes", "url", "https://ejelentes.qeb.hu",
               "Cím:", "az e-jelentés szolgáltatás címe (séma és gép, útvonal nélkül)", Kind::Https),
             s("Ejelentes", "url_teszt", "https://tejelentes.qeb.hu",
               "Teszt cím:", "a tesztszolgáltatás címe (a két teszt-felhasználó ezt éri el)", Kind::Https),
             s("Ejelentes", "namespace", "urn:qeb:ejelentes:types",
               "Névtér:", "a szolgáltatás kéréseinek XML névtere", Kind::Namespace),
             s("Ejelentes", "sender", "ejelentes-noreply@qeb.hu", "Feladó:",
               "az e-jelentés értesítő leveleinek feladója (a postafiók figyelése ezt keresi)", Kind::Email),
             s("Ejelentes", "ca_bundle", "", "CA-fájl:",
               "megbízható hitelesítők PEM-fájlja; üresen a rendszer tanúsítványtára", Kind::CaFile),
             s("Ejelentes", "connect_timeout", "15", "Kapcsolódási idő (mp):",
               "ennyi másodperc alatt kell létrejönnie a kapcsolatnak (TLS-sel együtt)", Kind::Seconds),
             s("Ejelentes", "stall_timeout", "60",
               "Várakozási idő (mp):", "ennyi másodpercnyi csend után az átvitel megszakad", Kind::Seconds),
         },
         ProbeKind::Soap},
        {QStringLiteral("TALVE"),
         QStringLiteral("Biztosítási jogviszony (TALVE)"),
         {
             s("TALVE", "url", "https://jogviszony.qeb.hu/talve/jogviszonyV10",
               "Cím:", "a jogviszony-ellenőrzés szolgáltatás teljes címe", Kind::Https),
             s("TALVE", "namespace", "http://qeb.hu/talve/jogviszonyV10",
               "Névtér:", "a jogviszony-ellenőrzés kéréseinek XML névtere", Kind::Namespace),
             s("TALVE", "cabundle", "", "CA-fájl:",
               "megbízható hitelesítők PEM-fájlja (jogviszony és betegéletút); üresen a rendszer tára",
               Kind::CaFile),
             s("TALVE", "connect_timeout", "10", "Kapcsolódási idő (mp):",
               "kapcsolódási időkorlát másodpercben (jogviszony és betegéletút)", Kind::Seconds),
             s("TALVE", "timeout", "30", "Teljes idő (mp):",
               "egy hívás teljes időkorlátja másodpercben (jogviszony és betegéletút)", Kind::Seconds),
         },
         ProbeKind::Soap},
        {QStringLiteral("Eletut"),
         QStringLiteral("Betegéletút"),
         {
             s("TALVE", "eletut_url", "https://eletut.qeb.hu/eletut/eletut",
               "Cím:", "a betegéletút szolgáltatás teljes címe", Kind::Https),
             s("TALVE", "eletut_test_url", "https://eletut-teszt.qeb.hu/eletut/eletut",
               "Teszt cím:", "a betegéletút tesztszolgáltatása (a bemutató felhasználóé)", Kind::Https),
             s("TALVE", "eletut_namespace", "urn:qeb:ejelentes:types",
               "Névtér:", "a betegéletút kéréseinek XML névtere", Kind::Namespace),
             s("TALVE", "demo_taj", "123456788",
               "Bemutató TAJ:", "a bemutató felhasználó lekérdezéseinek TAJ-száma", Kind::Text),
         },
         ProbeKind::Soap},
        {QStringLiteral("Levelezes"),
         QStringLiteral("Levelezés (POP3)"),
         {
             s("Levelezes", "pop3_1", "pop.gmail.com",
               "1. szolgáltató:", "az első levelezési szolgáltató POP3-kiszolgálója", Kind::Host),
             s("Levelezes", "pop3_2", "pop3.citromail.hu",
               "2. szolgáltató:", "a második levelezési szolgáltató POP3-kiszolgálója", Kind::Host),
             s("Levelezes", "pop3_3", "pop3.freemail.hu",
               "3. szolgáltató:", "a harmadik levelezési szolgáltató POP3-kiszolgálója", Kind::Host),
             s("Levelezes", "pop3port", "995", "Port:", "a POP3-kiszolgálók TLS-portja", Kind::Port),
             s("Levelezes", "cabundle", "", "CA-fájl:",
               "megbízható hitelesítők PEM-fájlja a levelezéshez; üresen a rendszer tára", Kind::CaFile),
         },
         ProbeKind::Pop3},
        {QStringLiteral("Linkek"),
         QStringLiteral("Webcímek"),
         {
             s("Egyeb", "REP_hibakod_url", "", "Hibakódlista:",
               "a QEB hibakódlistájának címe (a visszaküldött hibalisták olvasásához)", Kind::Https),
             s("Egyeb", "AEEK_url", "", "Statisztika feltöltés:",
               "a statisztikai fájl feltöltő oldalának alapcíme (ehhez jön a /zelkor/index.php)",
               Kind::Https),
             s("Linkek", "qeb", "https://www.qeb.hu/fogaszat", "www.qeb.hu:", "a Súgó menü QEB oldala",
               Kind::Https),
             s("Linkek", "jogviszony", "https://jogviszony.qeb.hu/",
               "Jogviszony ellenőrzés:", "a jogviszony-ellenőrzés weboldala", Kind::Https),
             s("Linkek", "ejelentes", "https://ejelentes.qeb.hu/", "E-jelentés:", "az e-jelentés weboldala",
               Kind::Https),
             s("Linkek", "ejelreg", "https://ejelentes.qeb.hu/regisztracio",
               "E-jelentés regisztráció:", "az e-jelentés regisztrációs oldala", Kind::Https),
             s("Linkek", "sargalampa", "https://www.qeb.hu/sarga-lampa",
               "Sárga lámpa:", "a jogviszony-ellenőrzés sárga lámpájának magyarázata", Kind::Https),
         },
         ProbeKind::Web},
    };
}

bool sameKey(const Setting& s, const QString& section, const QString& key) {
    return s.section.compare(section, Qt::CaseInsensitive) == 0 &&
           s.key.compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

const QList<Group>& catalogue() {
    // Built on the first call; the returned reference and the pointers find() returns stay valid
    // for the rest of the program.
    static const QList<Group> groups = build();
    return groups;
}

const Setting* find(const QString& section, const QString& key) {
    // Linear search in table order; the first match wins.
    for (const Group& g : catalogue())
        for (const Setting& s : g.settings)
            if (sameKey(s, section, key)) return &s;
    return nullptr;
}

QString serviceSetting(const QString& section, const QString& key) {
    const Setting* s = find(section, key);
    // Callers must name a key of the table; in builds without assertions an unknown key falls back
    // to an empty default.
    Q_ASSERT(s);
    return IniRead(section, key, s ? s->defaultValue : QString());
}

int serviceSeconds(const QString& section, const QString& key) {
    const Setting* s = find(section, key);
    // An unknown key gets 0 as default.
    return IniReadPositive(section, key, s ? s->defaultValue.toInt() : 0);
}

QString check(const Setting& s, const QString& raw) {
    // Blanks around the value are ignored; an empty result is accepted because it brings back the
    // default.
    const QString v = raw.trimmed();
    if (v.isEmpty()) return {};
    if (v.contains(u'\n') || v.contains(u'\r')) return QStringLiteral("A mező értéke csak egy sor lehet.");
    switch (s.kind) {
    case Kind::Https: {
        const QUrl url(v, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("Csak https:// kezdetű cím adható meg.");
        if (url.host().isEmpty()) return QStringLiteral("A címből hiányzik a kiszolgáló neve.");
        if (!url.userInfo().isEmpty() || url.hasFragment() || v.contains(u' '))
            return QStringLiteral("A cím nem tartalmazhat felhasználónevet, szóközt vagy #-részt.");
        return {};
    }
    case Kind::Namespace: {
        static const QRegularExpression bad(QStringLiteral("[\\s\"'<>&]"));
        if (v.contains(bad))
            return QStringLiteral("A névtér nem tartalmazhat szóközt, idézőjelet, <, > vagy & jelet.");
        return {};
    }
    case Kind::Host: {
        // Letters, digits, dots and hyphens, beginning and ending with a letter or digit:
        // "mail.example.org" and "a" pass, "-host", "host." and "host:995" fail.
        static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
        if (!host.match(v).hasMatch())
            return QStringLiteral("Csak a kiszolgáló neve adható meg (betűk, számok, pont, kötőjel).");
        return {};
    }
    case Kind::Email: {
        static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!mail.match(v).hasMatch()) return QStringLiteral("Érvénytelen e-mail cím.");
        return {};
    }
    case Kind::CaFile: {
        // The file must exist and be readable at the time of the check.
        const QFileInfo f(v);
        if (!f.isFile() || !f.isReadable()) return QStringLiteral("A CA-fájl nem olvasható: %1").arg(v);
        return {};
    }
    case Kind::Seconds:
    case Kind::Port: {
        bool ok = false;
        const int n = v.toInt(&ok);
        // Seconds run from 1 to 600, ports from 1 to 65535; "0" and "12a" are refused.
        const int max = s.kind == Kind::Port ? 65535 : 600;
        if (!ok || n < 1 || n > max) return QStringLiteral("Egész szám kell 1 és %1 között.").arg(max);
        return {};
    }
    case Kind::Text:
        return {};
    }
    return {};
}

QString iniTemplate() {
    // Sections come in order of first appearance: Ejelentes, TALVE, Levelezes, Egyeb, Linkek. Each
    // then collects its keys from every group, so TALVE lists the Eletut keys after its own.
    QStringList sections; // in the order the table first names them
    for (const Group& g : catalogue())
        for (const Setting& s : g.settings)
            if (!sections.contains(s.section, Qt::CaseInsensitive)) sections << s.section;
    QString out;
    for (const QString& section : sections) {
        // Lines end in CR LF, with a blank line between sections.
        if (!out.isEmpty()) out += QStringLiteral("\r\n");
        out += u'[' + section + QStringLiteral("]\r\n");
        for (const Group& g : catalogue())
            for (const Setting& s : g.settings) {
                if (s.section != section) continue;
                // A key without a default shows "nincs" in its comment.
                out += QStringLiteral("; %1: %2 (alapérték: %3)\r\n")
                           .arg(s.key, s.meaning,
                                s.defaultValue.isEmpty() ? QStringLiteral("nincs") : s.defaultValue);
                out += s.key + QStringLiteral("=\r\n"); // empty: the default
            }
    }
    return out;
}

Values storedValues() {
    // Goes through serviceSetting, so only keys of the table may be asked for.
    return [](const QString& section, const QString& key) { return serviceSetting(section, key); };
}

QList<ProbeRequest> probeRequests(const Group& g, const Values& values) {
    // Anything but a whole number above zero falls back to the table's default: an empty or "0"
    // stall_timeout gives 60.
    const auto seconds = [&values](const char* section, const char* key) {
        bool ok = false;
        const int v = values(QString::fromLatin1(section), QString::fromLatin1(key)).toInt(&ok);
        return ok && v > 0
                   ? v
                   : find(QString::fromLatin1(section), QString::fromLatin1(key))->defaultValue.toInt();
    };
    const auto value = [&values](const char* section, const char* key) {
        return values(QString::fromLatin1(section), QString::fromLatin1(key)).trimmed();
    };
    const auto withoutSlash = [](QString v) {
        while (v.endsWith(u'/'))
            v.chop(1);
        return v;
    };
    QList<ProbeRequest> out;
    // One request is filled and appended by value, so changing it afterwards leaves requests
    // already in out alone.
    ProbeRequest r;
    r.kind = g.probe;
    if (g.id == QLatin1String("Ejelentes")) {
        r.caBundle = value("Ejelentes", "ca_bundle");
        r.connectTimeout = seconds("Ejelentes", "connect_timeout");
        // The total limit is connect time plus stall time: with the defaults 15 + 60 = 75 seconds.
        r.timeout = r.connectTimeout + seconds("Ejelentes", "stall_timeout");
        r.url = withoutSlash(value("Ejelentes", "url")) + kEreportEndpoint;
        out << r;
    } else if (g.id == QLatin1String("TALVE") || g.id == QLatin1String("Eletut")) {
        r.caBundle = value("TALVE", "cabundle");
        r.connectTimeout = seconds("TALVE", "connect_timeout");
        r.timeout = seconds("TALVE", "timeout");
        r.url = value("TALVE", g.id == QLatin1String("TALVE") ? "url" : "eletut_url");
        out << r;
    } else if (g.id == QLatin1String("Levelezes")) {
        r.caBundle = value("Levelezes", "cabundle");
        r.connectTimeout = 5;
        r.timeout = 30;
        for (const char* key : {"pop3_1", "pop3_2", "pop3_3"}) {
            r.url =
                QStringLiteral("pop3s://%1:%2/").arg(value("Levelezes", key), value("Levelezes", "pop3port"));
            out << r;
        }
    } else {
        for (const Setting& s : g.settings) {
            r.url = values(s.section, s.key).trimmed();
            if (r.url.isEmpty()) continue;
            if (s.key == QLatin1String("AEEK_url"))
                r.url = withoutSlash(r.url) + QStringLiteral("/zelkor/index.php");
            out << r;
        }
    }
    return out;
}

} // namespace zk::services
