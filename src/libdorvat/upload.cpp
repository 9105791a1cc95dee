// The multipart message file of an upload: the SOAP part, then each report file gzipped.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace dorvat {

namespace {

// The same type is written into each file's description in the envelope and into each attachment's
// part header.
const char* const kGzipMime = "gzip/document";

// Appends to the message file through its own descriptor; the caller keeps the original one.
class MessageFile {
  public:
    // The descriptor is duplicated so that fclose closes only the copy. If fdopen fails, the copy
    // is closed and ok() stays false, so every append does nothing and the build reports a
    // message-file error.
    explicit MessageFile(int fd) {
        int own = fd >= 0 ? ::dup(fd) : -1;
        f_ = own >= 0 ? fdopen(own, "ab") : nullptr;
        if (!f_ && own >= 0) ::close(own);
    }
    ~MessageFile() {
        if (f_) fclose(f_);
    }
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;
    // A short fwrite sets failed_ for good: later appends are skipped, and the failure surfaces at
    // the next ok() or close().
    bool ok() const { return f_ && !failed_; }
    void append(const void* p, size_t n) {
        if (ok() && n && fwrite(p, 1, n, f_) != n) failed_ = true;
    }
    void append(const std::string& s) { append(s.data(), s.size()); }
    // fclose flushes buffered bytes, so a write error may first show here. That is why the build
    // checks this result and not only ok(). After this call the destructor does nothing.
    bool close() {
        if (!f_) return false;
        bool good = fclose(f_) == 0 && !failed_;
        f_ = nullptr;
        return good;
    }

  private:
    FILE* f_ = nullptr;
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
    int copy = make_temp_file(); // unnamed: nothing stays behind
    // gzclose closes the descriptor given to gzdopen, so the compressor gets a duplicate and copy
    // stays open for reading back.
    int write_fd = copy >= 0 ? ::dup(copy) : -1;
    gzFile gz = write_fd >= 0 ? gzdopen(write_fd, "wb9") : nullptr;
    if (!gz) {
        if (write_fd >= 0) ::close(write_fd);
        if (copy >= 0) ::close(copy);
        fclose(in);
        return DORVAT_E_MESSAGE_FILE;
    }
    bool good = true;
    char buf[16384];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (gzwrite(gz, buf, unsigned(n)) != int(n)) good = false;
    if (ferror(in)) good = false;
    fclose(in);
    // gzclose writes the final compressed block and the trailer; a failure here leaves the copy
    // incomplete.
    if (gzclose(gz) != Z_OK) good = false;
    if (!good) {
        ::close(copy);
        return DORVAT_E_UPLOAD_FILE;
    }

    char block[10240];
    off_t at = 0;
    bool read_error = false;
    for (;;) {
        // The positioned read starts at offset 0 whatever file position the compressor left
        // behind.
        ssize_t got = pread(copy, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read_error = true;
        if (got <= 0) break;
        msg.append(block, size_t(got));
        at += got;
    }
    ::close(copy);
    if (read_error) {
        console("cannot read back the compressed copy of an upload file");
        return DORVAT_E_COMPRESSED_COPY;
    }
    // This CR LF ends the part's data before the next delimiter line.
    msg.append("\r\n", 2);
    return msg.ok() ? 0 : DORVAT_E_MESSAGE_FILE;
}

} // namespace

// lista must not be null. Entries with no item or no file name are skipped; every other entry must
// name a readable regular file.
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
                             const t_csatolmany_lista* lista, int* fd) {
    std::string soap = head;
    for (int32_t k = 0; k < lista->darab; ++k) {
        const t_csatolmany* item = lista->elemek ? lista->elemek[k] : nullptr;
        if (!item || !item->fajlnev) continue;
        struct stat st {};
        if (stat(item->fajlnev, &st) != 0) return DORVAT_E_UPLOAD_FILE;
        char size[32];
        // The size is the file's uncompressed size from stat, not the length of the gzipped part;
        // a 1500-byte file gives <ns1:meret>1500</ns1:meret>.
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

    *fd = make_temp_file(); // holds the password and the session key: it never has a name
    if (*fd < 0) return DORVAT_E_MESSAGE_FILE;
    MessageFile msg(*fd);
    // On failure the caller gets *fd == -1, with both the stream's copy and the original
    // descriptor closed.
    auto fail = [&](int32_t code) {
        msg.close();
        ::close(*fd);
        *fd = -1;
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

    // The same entries are skipped as in the description loop, so the descriptions and the parts
    // stay in the same order.
    for (int32_t k = 0; k < lista->darab; ++k) {
        const t_csatolmany* item = lista->elemek ? lista->elemek[k] : nullptr;
        if (!item || !item->fajlnev) continue;
        msg.append(std::string("--MIME_boundary\r\n\r\nContent-Type: ") + kGzipMime +
                   "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: AnythingYoudLike" +
                   header_safe(item->cid) + "\r\n\r\n");
        if (int32_t rc = append_compressed(item->fajlnev, msg)) return fail(rc);
    }
    // 23 is the length of the text: 2 for CR LF, 17 for the closing delimiter and 4 for the two CR
    // LFs.
    msg.append("\r\n--MIME_boundary--\r\n\r\n", 23);
    // On success *fd stays open for the caller; its shared file offset is left at the end, so the
    // message must be read with positioned reads or after a seek.
    if (!msg.close()) return fail(DORVAT_E_MESSAGE_FILE);
    return 0;
}

} // namespace dorvat
