// A surgery with a TALVE institution whose services are the local fakes.
#pragma once

#include "data/ini.h"
#include "fake_soap.h"
#include "insurance/statuscheck.h"
#include "testhome.h"

#include <QRegularExpression>

namespace zk::test {

// The code under test reads these namespaces from the ini, and the tests build their SOAPAction
// strings from them, so the two must agree.
inline const QString kTalveNs = QStringLiteral("urn:test:talve");
inline const QString kEletutNs = QStringLiteral("urn:test:eletut");

// Members are built in declaration order: home comes first, so db and the folder the fake puts its
// PKI in exist before fake is constructed.
struct InsuranceHome {
    TestHome home;
    Database& db = home.db();
    FakeSoap fake{home.path().toStdString()};

    // Every TALVE URL points at the fake, the CA bundle is the fake's throwaway CA, and the poll
    // interval and attempt count are kept small.
    InsuranceHome() {
        IniWrite("TALVE", "url", fake.url("/talve/jogviszonyV10"));
        IniWrite("TALVE", "namespace", kTalveNs);
        IniWrite("TALVE", "eletut_url", fake.url("/eletut/eletut"));
        IniWrite("TALVE", "eletut_test_url", fake.url("/teszt/eletut/eletut"));
        IniWrite("TALVE", "eletut_namespace", kEletutNs);
        IniWrite("TALVE", "cabundle", fake.caFile());
        IniWrite("TALVE", "timeout", "10");
        IniWrite("TALVE", "eletut_poll_interval", "10");
        IniWrite("TALVE", "eletut_poll_attempts", "4");
        addInstitution("K517", "ZK001", "titok");
        // The default institution is given as kod followed by user, here K517 then ZK001.
        IniWrite("Database", "defaultIntezet", "K517ZK001");
        // Credentials are read after the institution row exists and are remembered, so
        // rememberedCredentials() in the tests yields ZK001.
        insurance::rememberCredentials(insurance::talveCredentials());
        // AppState is process-wide, so the previous check's result is cleared for each home.
        AppState::instance().lastInsurance = InsuranceResult();
    }

    void addInstitution(const QString& kod, const QString& user, const QString& password) {
        // prxyhost starts empty; tests that need proxy values update the row.
        db.exec("INSERT INTO Intezet (kod, nev, torolve, talve_u, talve_p, prxyhost) "
                "VALUES (:k, 'Teszt Rendelő Kft.', 0, :u, :p, '')",
                {{"k", kod}, {"u", user}, {"p", password}});
    }

    // The status service answers this jogviszonyV10Return.
    void answerStatus(const std::string& jogviszony, const std::string& hibaKod = "0",
                      const std::string& tranKod = "20261213100000123", const std::string& hibaSzoveg = "") {
        // The action is the quoted namespace plus /jogviszonyTAJV10. The argument values are
        // spliced into the reply unescaped.
        fake.on(
            "\"" + kTalveNs.toStdString() + "/jogviszonyTAJV10\"",
            SoapReply{200, soapEnvelope("<ns0:jogviszonyTAJV10Response><ns0:result><ns0:user>ZK001</ns0:user>"
                                        "<ns0:tranKod>" +
                                        tranKod + "</ns0:tranKod><ns0:hibaSzoveg>" + hibaSzoveg +
                                        "</ns0:hibaSzoveg><ns0:hibaKod>" + hibaKod +
                                        "</ns0:hibaKod><ns0:jogviszony>" + jogviszony +
                                        "</ns0:jogviszony><ns0:kozlemeny/><ns0:hibaTipus/>"
                                        "</ns0:result></ns0:jogviszonyTAJV10Response>")});
    }

    // The TALVElog rows, each as "TAJ|hibakod|jogviszony|trankod|megj|tipus|orvkod|indok|jegy".
    QStringList logRows() {
        // Columns are joined in the listed order with '|', so empty columns show as adjacent bars,
        // as in "...|OJ|||".
        QStringList out;
        const Query q = db.select("SELECT * FROM TALVElog ORDER BY rowid");
        for (int r = 0; r < q.size(); ++r) {
            QStringList f;
            for (const char* c :
                 {"TAJ", "hibakod", "jogviszony", "trankod", "megj", "tipus", "orvkod", "indok", "jegy"})
                f << q.text(r, c);
            out << f.join('|');
        }
        return out;
    }
};

} // namespace zk::test
