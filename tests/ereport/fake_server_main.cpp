// The e-report test service on its own, for trying the windows by hand: prints its address and
// the CA file to trust (Zelkor.ini [Ejelentes] url / ca_bundle), then serves until killed.
#include "ereport_fake.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    fake::EreportService svc(dir, 3600);
    svc.desks = {{"FOG", "Fogászati ellátás", {{"FOGJ", "Havi teljesítményjelentés", "201"}}},
                 {"OVU", "QEB válaszüzenet", {}},
                 {"NEK", "Nemzetközi jelentés", {{"NEKJ", "EU jelentés", "203"}}}};
    for (int k = 1; k <= 12; ++k) {
        fake::Submission s;
        s.id = k;
        s.trankod = "TRK-" + std::to_string(k);
        s.bekuldesDatum = "2026.0" + std::to_string(1 + k % 9) + ".05 10:00";
        s.statuszKod = k == 1 ? "5" : k == 2 ? "41" : "31";
        s.statusz = k == 1 ? "Érvényesítésre vár" : k == 2 ? "Hibás (javítandó)" : "Elfogadva";
        s.funkciok = k == 1 ? "305" : k == 2 ? "302" : "304";
        s.valaszCsatolmany = k == 2 ? 77 : -1;
        s.csatolmany = 500 + k;
        svc.submissions.push_back(s);
    }
    svc.uploadedName = "FK51711.txt";
    svc.uploadedFile = "teszt";
    svc.answerFiles = {{"FK51711.REP", "hibalista"}, {"FOG_HIBALISTA.PDF", "%PDF-1.4"}};
    std::printf("url=%s\nca_bundle=%s\n", svc.url().c_str(), svc.caFile().c_str());
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
