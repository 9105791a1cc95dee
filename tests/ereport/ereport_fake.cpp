/*
 * Fakes the e-report SOAP service with state on top of the HTTPS test fake. The constructor sends
 * every one of its eleven actions to handle, which dispatches on the action name and reads request
 * bodies by plain string search. Login compares against the public user and password and returns a
 * fixed key, and every later action must echo that key. Tests preset and inspect the public
 * fields: desks, submissions, the last upload and the answer files. Uploads prepend a submission,
 * validation moves it to accepted, and the description and attachment actions serve either the
 * upload or the answer files.
 */
#include "ereport_fake.h"

#include <algorithm>

namespace fake {

namespace {

// Values are pasted in unescaped, so a value containing markup becomes part of the XML.
std::string el(const std::string& name, const std::string& value) {
    return "<ns0:" + name + ">" + value + "</ns0:" + name + ">";
}

Answer ok(const std::string& body) {
    return {200, envelope(body)};
}

// Faults carry HTTP 500 with the numeric error code. This file uses 300001 for a bad login, 106
// for a wrong key, 803 for a wrong validation code and 801 for an unknown transaction.
Answer failWith(int code) {
    return {500, fault("<ns0:EJelentesExceptionElement><ns0:kod>" + std::to_string(code) +
                       "</ns0:kod></ns0:EJelentesExceptionElement>")};
}

// The service identifies a stored file by a code of its own (the part's Content-Id), not by its name.
std::string contentId(size_t k) {
    // Positions are zero-based, so the first file is "csatolmany-1" and the second is
    // "csatolmany-2".
    return "csatolmany-" + std::to_string(k + 1);
}

// Each file's size is its byte count and its mime type is always octet-stream. Ids follow
// position, so a description and a download built from the same list agree on every id.
std::string describe(const std::vector<Attachment>& files) {
    std::string s;
    for (size_t k = 0; k < files.size(); ++k)
        s += "<ns0:result>" + el("nev", files[k].nev) + el("meret", std::to_string(files[k].content.size())) +
             el("mime", "application/octet-stream") + el("azonosito", contentId(k)) + "</ns0:result>";
    return s;
}

} // namespace

// Takes the first opening tag and the first closing tag after it. A missing element and an empty
// one both give "", and a nested element of the same name would be cut at the inner close.
std::string child(const std::string& body, const std::string& name) {
    const std::string open = "<ns1:" + name + ">", close = "</ns1:" + name + ">";
    size_t a = body.find(open);
    if (a == std::string::npos) return "";
    a += open.size();
    size_t b = body.find(close, a);
    return b == std::string::npos ? "" : body.substr(a, b - a);
}

// pki_ is declared before service_ and is therefore initialised first, which the Service
// constructor needs because it takes the PKI.
EreportService::EreportService(const std::string& dir, int lifetime_seconds)
    : pki_(Pki::make(dir, "ereport", "IP:127.0.0.1,DNS:localhost")),
      service_(std::make_unique<Service>(pki_, lifetime_seconds)) {
    for (const char* action : {"login", "logout", "getUserKassza", "getBekuldesek", "getJelentesElemek",
                               "getToken", "bekuldes", "javitas", "ervenyesit", "leiras", "csatolmany"})
        service_->on(action, [this](const Request& r) { return handle(r); });
}

// Counts every request the service recorded for the action, including those that ended in a fault.
int EreportService::count(const std::string& action) const {
    int n = 0;
    for (const Request& r : service_->requests())
        n += r.action == action;
    return n;
}

Answer EreportService::handle(const Request& r) {
    const std::string& b = r.body;
    if (r.action == "login") {
        // The offset 10 is the length of "<Username>".
        const std::string u =
            b.substr(b.find("<Username>") + 10, b.find("</Username>") - b.find("<Username>") - 10);
        // The offset 15 is the length of the marker text, so the password starts right after the
        // attribute's closing quote and bracket.
        const size_t p = b.find("#PasswordText\">") + 15;
        const std::string pw = b.substr(p, b.find("</Password>") - p);
        if (u != user || pw != password) return failWith(300001);
        return ok("<ns0:loginResponseElement><ns0:result>" + el("kulcs", "KULCS-1") +
                  el("megjegyezes", "Üdvözöljük") + el("informacio", "Teszt szolgáltatás") +
                  "</ns0:result></ns0:loginResponseElement>");
    }
    // Every action except login requires the key from login. A request with no key yields "" and
    // fails the same way.
    if (child(b, "kulcs") != "KULCS-1") return failWith(106);
    if (r.action == "logout") return ok("<ns0:logoutResponseElement/>");
    // Only the desk's kod and nev and each report's kod, nev and tipus come from the desk data.
    // The report count becomes koveteles, and the remaining fields are fixed strings.
    if (r.action == "getUserKassza") {
        std::string s = "<ns0:getUserKasszaResponseElement>";
        for (const CashDesk& d : desks) {
            s += "<ns0:result>" + el("kod", d.kod) + el("nev", d.nev) + el("szin", "zöld") +
                 el("koveteles", std::to_string(d.reports.size()));
            for (const DueReport& j : d.reports)
                s += "<ns0:jelentesek>" + el("kod", j.kod) + el("nev", j.nev) + el("hatarido", "2026.12.15") +
                     el("vonatkozas", "2026.11") + el("tipus", j.tipus) + el("allapot", "Beküldendő") +
                     el("leiras", "Havi jelentés") + "</ns0:jelentesek>";
            s += "</ns0:result>";
        }
        return ok(s + "</ns0:getUserKasszaResponseElement>");
    }
    if (r.action == "getBekuldesek") {
        // A filter value of "null" turns that filter off.
        const std::string kassza = child(b, "kasszaKod"), statusz = child(b, "statuszKod"),
                          trkod = child(b, "trkod");
        std::vector<const Submission*> hits;
        for (const Submission& s : submissions)
            if (s.kasszaKod == kassza && (statusz == "null" || s.statuszKod == statusz) &&
                (trkod == "null" || s.trankod == trkod))
                hits.push_back(&s);
        // The start index is 1-based, and atoi turns a non-numeric value into 0, which is raised
        // to 1. With 25 hits and start 11, the loop returns hits 10 through 19, while osszes
        // always reports all 25.
        const int start = std::max(1, std::atoi(child(b, "kezdostr").c_str()));
        std::string s =
            "<ns0:getBekuldesekResponseElement><ns0:result>" + el("osszes", std::to_string(hits.size()));
        for (size_t k = size_t(start - 1); k < hits.size() && k < size_t(start - 1 + 10); ++k) {
            const Submission& x = *hits[k];
            s += "<ns0:bekuldesek>" + el("id", std::to_string(x.id)) + el("jelentesNev", x.jelentesNev) +
                 el("bekuldesDatum", x.bekuldesDatum) + el("statusz", x.statusz) +
                 el("csatolmany", std::to_string(x.csatolmany)) + el("valasz", "Feldolgozva") +
                 el("valaszCsatolmany", std::to_string(x.valaszCsatolmany)) + el("vonatkozas", x.vonatkozas) +
                 el("trankod", x.trankod) + el("kasszaKod", x.kasszaKod) + el("jelentesKod", x.jelentesKod) +
                 el("statuszKod", x.statuszKod) + el("tipusKod", x.tipusKod) + el("funkciok", x.funkciok) +
                 "</ns0:bekuldesek>";
        }
        return ok(s + "</ns0:result></ns0:getBekuldesekResponseElement>");
    }
    if (r.action == "getJelentesElemek")
        return ok("<ns0:getJelentesElemekResponseElement><ns0:result>" + el("nev", "Teljesítmény") +
                  el("elemKod", "TELJ") + "</ns0:result></ns0:getJelentesElemekResponseElement>");
    if (r.action == "getToken")
        return ok(
            "<ns0:getTokenResponseElement><ns0:result>TOKEN</ns0:result></ns0:getTokenResponseElement>");
    if (r.action == "bekuldes" || r.action == "javitas") {
        // The uploaded part is located by its fixed Content-ID. Its data runs from the blank line
        // after that part's headers to the blank line before the closing boundary, and it is
        // stored unpacked. Without the part, the stored file is empty.
        const std::string mark = "Content-ID: AnythingYoudLike";
        const size_t part = b.find(mark);
        const size_t data = b.find("\r\n\r\n", part) + 4;
        const size_t end = b.rfind("\r\n\r\n--MIME_boundary--");
        uploadedFile = part == std::string::npos ? "" : gunzip(b.substr(data, end - data));
        uploadedName = child(b, "nev");
        Submission s;
        // Ids continue from next_, which starts at 100, so the first upload gets id 101, trankod
        // "TRK-101" and csatolmany 601.
        s.id = ++next_;
        s.trankod = "TRK-" + std::to_string(s.id);
        s.statusz = "Érvényesítésre vár";
        s.statuszKod = "5";
        s.funkciok = "305";
        s.csatolmany = 500 + s.id;
        s.jelentesKod = r.action == "bekuldes" ? child(b, "jelKod") : "FOGJ";
        // New submissions go to the front, so the list shows the newest first.
        submissions.insert(submissions.begin(), s);
        const std::string tag = r.action + "ResponseElement";
        return ok("<ns0:" + tag + "><ns0:result>" + s.trankod + "</ns0:result></ns0:" + tag + ">");
    }
    if (r.action == "ervenyesit") {
        // The validation code is checked only once the transaction is found, so an unknown trkod
        // gives 801 even when the code is also wrong. On success valaszCsatolmany becomes 77,
        // which leiras maps to answerFiles.
        for (Submission& s : submissions) {
            if (s.trankod != child(b, "trkod")) continue;
            if (child(b, "kod") != validationCode) return failWith(803);
            s.statuszKod = "31";
            s.statusz = "Elfogadva";
            s.funkciok = "304";
            s.valaszCsatolmany = 77;
            return ok("<ns0:ervenyesitResponseElement><ns0:result>" + s.trankod +
                      "</ns0:result></ns0:ervenyesitResponseElement>");
        }
        return failWith(801);
    }
    if (r.action == "leiras") {
        // Only id 77 describes the answer files. Any other id describes the last upload as a
        // single file, which has an empty name and content if nothing has been uploaded.
        const int id = std::atoi(child(b, "azonosito").c_str());
        std::vector<Attachment> files =
            id == 77 ? answerFiles : std::vector<Attachment>{{uploadedName, uploadedFile}};
        return ok("<ns0:leirasResponseElement>" + describe(files) + "</ns0:leirasResponseElement>");
    }
    if (r.action == "csatolmany") {
        const bool out = child(b, "tipus") == "OUT";
        std::vector<Attachment> files =
            out ? answerFiles : std::vector<Attachment>{{uploadedName, uploadedFile}};
        // Builds a multipart/related reply. The first part is the envelope describing the files,
        // then one part per file whose Content-ID equals its azonosito. The boundary here must
        // match the parameter in the content type, and the final delimiter ends in "--".
        const std::string d = "--MIMEBoundary_ereport";
        std::string body = d + "\r\nContent-Type: text/xml; charset=UTF-8\r\n\r\n" +
                           envelope("<ns0:csatolmanyResponseElement>" + describe(files) +
                                    "</ns0:csatolmanyResponseElement>") +
                           "\r\n";
        for (size_t k = 0; k < files.size(); ++k)
            body += d + "\r\nContent-Type: application/octet-stream\r\nContent-ID: " + contentId(k) +
                    "\r\n\r\n" + files[k].content + "\r\n";
        body += d + "--\r\n";
        return {200, body, "multipart/related; boundary=\"MIMEBoundary_ereport\""};
    }
    // An action that matches none of the branches above gets 404 with an empty body.
    return {404, ""};
}

} // namespace fake
