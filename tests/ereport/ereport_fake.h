#pragma once
// A small e-report service with state for the window tests, on the library's HTTPS test fake:
// one account, its cash desks and due reports, the submissions with paging and the state filter,
// uploads kept as received, validation with a code, attachment descriptions and downloads.

#include "fake_service.h"

#include <memory>
#include <string>
#include <vector>

namespace fake {

struct DueReport {
    std::string kod, nev, tipus;
};

struct CashDesk {
    std::string kod, nev;
    std::vector<DueReport> reports;
};

struct Submission {
    int id = 0;
    std::string jelentesNev = "Fogászati teljesítményjelentés", bekuldesDatum = "2026.12.01 10:00",
                statusz = "Beküldve", statuszKod = "11", trankod, kasszaKod = "FOG", jelentesKod = "FOGJ",
                tipusKod = "201", funkciok = "304", vonatkozas = "2026.11";
    int csatolmany = 0;
    int valaszCsatolmany = -1;
};

struct Attachment {
    std::string nev, content;
};

class EreportService {
  public:
    explicit EreportService(const std::string& dir, int lifetime_seconds = 100);

    std::string url() const { return service_->url(); }
    const std::string& caFile() const { return pki_.ca_file; }
    Service& service() { return *service_; }
    int count(const std::string& action) const;

    std::string user = "K517TU", password = "titok";
    std::vector<CashDesk> desks; // in the order the service lists them
    std::vector<Submission> submissions;
    std::string validationCode = "KOD-4711";
    std::string uploadedName, uploadedFile; // the last upload's file name and its bytes, unpacked
    std::vector<Attachment> answerFiles;    // what an answer (valaszCsatolmany 77) holds

  private:
    Answer handle(const Request& r);

    Pki pki_;
    std::unique_ptr<Service> service_;
    int next_ = 100;
};

// The value of a request child element, "" when absent.
std::string child(const std::string& body, const std::string& name);

} // namespace fake
