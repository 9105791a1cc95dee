// The multipart message file of an upload: the SOAP part, then each report file gzipped.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cinttypes>
#include <cstring>

namespace dorvat {

namespace {

const char* const kGzipMime = "gzip/document";

class MessageFile {
  public:
    explicit MessageFile(int fd) : f_(fdopen(fd, "ab")) {
        if (!f_) ::close(fd);
    }
    ~MessageFile() {
        if (f_) fclose(f_);
    }
    bool ok() const { return f_ && !failed_; }
    void append(const void* p, size_t n) {
        if (ok() && n && fwrite(p, 1, n, f_) != n) failed_ = true;
    }
    void append(const std::string& s) { append(s.data(), s.size()); }
    bool close() {
        if (!f_) return false;
        bool good = fclose(f_) == 0 && !failed_;
        f_ = nullptr;
        return good;
    }

  private:
    FILE* f_;
    bool failed_ = false;
};

// A MIME header value must stay on its line.
std::string header_safe(const char* v) {
    std::string s = v ? v : "(null)";
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Gzips `source` (level 9) into a fresh temporary file and appends its bytes to the message.
// Returns 0, or the library's error code.
int32_t append_compressed(const char* source, MessageFile& msg) {
    FILE* in = fopen(source, "rb");
    if (!in) return DORVAT_E_UPLOAD_FILE;
    std::string gz_path;
    int fd = make_temp_file(&gz_path);
    if (fd < 0) {
        fclose(in);
        return DORVAT_E_MESSAGE_FILE;
    }
    gzFile gz = gzdopen(fd, "wb9");
    if (!gz) {
        ::close(fd);
        fclose(in);
        unlink(gz_path.c_str());
        return DORVAT_E_MESSAGE_FILE;
    }
    bool good = true;
    char buf[16384];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (gzwrite(gz, buf, unsigned(n)) != int(n)) good = false;
    if (ferror(in)) good = false;
    fclose(in);
    if (gzclose(gz) != Z_OK) good = false;
    if (!good) {
        unlink(gz_path.c_str());
        return DORVAT_E_UPLOAD_FILE;
    }

    FILE* copy = fopen(gz_path.c_str(), "rb");
    if (!copy) {
        std::string text = "cannot read back the compressed copy " + gz_path;
        console(text.c_str());
        unlink(gz_path.c_str());
        return DORVAT_E_COMPRESSED_COPY;
    }
    char block[10240];
    while ((n = fread(block, 1, sizeof block, copy)) > 0)
        msg.append(block, n);
    bool read_error = ferror(copy);
    fclose(copy);
    unlink(gz_path.c_str());
    if (read_error) return DORVAT_E_COMPRESSED_COPY;
    msg.append("\r\n", 2);
    return msg.ok() ? 0 : DORVAT_E_MESSAGE_FILE;
}

} // namespace

int32_t check_upload_files(const t_csatolmany_lista* lista) {
    for (int32_t k = 0; k < lista->darab; ++k) {
        const t_csatolmany* item = lista->elemek ? lista->elemek[k] : nullptr;
        if (!item || !item->fajlnev) continue;
        struct stat st {};
        if (stat(item->fajlnev, &st) != 0 || !S_ISREG(st.st_mode) || access(item->fajlnev, R_OK) != 0)
            return DORVAT_E_UPLOAD_FILE;
    }
    return 0;
}

int32_t build_upload_message(const std::string& head, const char* close_element, const char* action,
                             const t_csatolmany_lista* lista, std::string* path) {
    std::string soap = head;
    for (int32_t k = 0; k < lista->darab; ++k) {
        const t_csatolmany* item = lista->elemek ? lista->elemek[k] : nullptr;
        if (!item || !item->fajlnev) continue;
        struct stat st {};
        if (stat(item->fajlnev, &st) != 0) return DORVAT_E_UPLOAD_FILE;
        char size[32];
        snprintf(size, sizeof size, "%" PRIdMAX, intmax_t(st.st_size));
        soap += "<ns1:leirasok><ns1:meret>";
        soap += size;
        soap += "</ns1:meret><ns1:nev>" + xml_escape(base_name(item->fajlnev));
        soap += std::string("</ns1:nev><ns1:mime>") + kGzipMime;
        soap += "</ns1:mime><ns1:azonosito>" + xml_escape(item->azonosito ? item->azonosito : "");
        soap += "</ns1:azonosito></ns1:leirasok>";
    }
    soap += close_element;
    soap += "</soap:Body></soap:Envelope>\n\r\n";

    int fd = make_temp_file(path);
    if (fd < 0) return DORVAT_E_MESSAGE_FILE;
    MessageFile msg(fd);
    auto fail = [&](int32_t code) {
        msg.close();
        unlink(path->c_str());
        path->clear();
        return code;
    };

    // The first delimiter line ends in LF alone, followed by an empty CR LF line: the service
    // accepts exactly this.
    msg.append("--MIME_boundary\n\r\nContent-Type: text/xml; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: 8bit\r\nContent-ID: NotSure/DoesntMatter\r\n"
               "Content-Length: " +
               std::to_string(soap.size()) + "\r\nSOAPAction: " + action + "\r\n\r\n");
    msg.append(soap);
    if (!msg.ok()) return fail(DORVAT_E_MESSAGE_FILE);

    for (int32_t k = 0; k < lista->darab; ++k) {
        const t_csatolmany* item = lista->elemek ? lista->elemek[k] : nullptr;
        if (!item || !item->fajlnev) continue;
        msg.append(std::string("--MIME_boundary\r\n\r\nContent-Type: ") + kGzipMime +
                   "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: AnythingYoudLike" +
                   header_safe(item->cid) + "\r\n\r\n");
        if (int32_t rc = append_compressed(item->fajlnev, msg)) return fail(rc);
    }
    msg.append("\r\n--MIME_boundary--\r\n\r\n", 23);
    if (!msg.close()) return fail(DORVAT_E_MESSAGE_FILE);
    return 0;
}

} // namespace dorvat
