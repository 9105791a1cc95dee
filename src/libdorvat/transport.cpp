// HTTPS transport: one POST per operation, the multipart download splitter, character sets.
#include "internal.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace dorvat {

const char* const kServiceNamespace = "urn:qeb:ejelentes:types";
const char* const kEndpointPath = "/ejelentes/EJELSoapHttpPort";
const char* const kUnreachableFault = "<Fault><faultstring>Nem lehet elerni a kiszolgalot</faultstring>"
                                      "<EJelentesExceptionElement><kod>200000</kod>"
                                      "</EJelentesExceptionElement></Fault>";

namespace {

std::mutex g_settings_mutex;
std::string g_output_charset = "UTF-8";
std::string g_ca_bundle;
bool g_have_ca_bundle = false;

const std::string_view kContentId = "\r\nContent-Id: ";
constexpr size_t kMaxPartHeader = 64 * 1024;

size_t find_bytes(const std::string& hay, std::string_view needle, size_t from = 0) {
    // std::string::find compares bytes and is not stopped by embedded NULs.
    return hay.find(needle.data(), from, needle.size());
}

// Keeps a downloaded attachment inside its target directory whatever the answer names it.
std::string safe_file_part(std::string_view value) {
    std::string name = base_name(value);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return name;
}

} // namespace

// ---------------------------------------------------------------- receive buffer

ReceiveBuffer::ReceiveBuffer(Mode mode, std::string prefix) : mode_(mode), prefix_(std::move(prefix)) {
    if (mode_ != Mode::Download) state_ = State::Plain;
}

ReceiveBuffer::~ReceiveBuffer() {
    close_part();
}

void ReceiveBuffer::reset() {
    close_part();
    answer_.clear();
    pending_.clear();
    delimiter_.clear();
    keep_ = 0;
    state_ = mode_ == Mode::Download ? State::Start : State::Plain;
}

void ReceiveBuffer::feed(const char* data, size_t n) {
    if (state_ == State::Plain) {
        answer_.append(data, n);
        return;
    }
    pending_.append(data, n);
    process();
}

void ReceiveBuffer::process() {
    if (state_ == State::Start) {
        // Decide once the first header block is complete (a piece may end inside it).
        // A long start without a header block is no multipart answer either.
        size_t blank = find_bytes(pending_, "\r\n\r\n");
        if (blank == std::string::npos && pending_.size() < kMaxPartHeader) return;
        if (blank == std::string::npos ||
            find_bytes(pending_.substr(0, blank), "Content-Type: ") == std::string::npos) {
            state_ = State::Plain;
            answer_.append(pending_);
            pending_.clear();
            return;
        }
        size_t first = 0;
        while (pending_.compare(first, 2, "\r\n") == 0)
            first += 2; // blank lines before the first delimiter
        delimiter_ = pending_.substr(first, pending_.find("\r\n", first) - first);
        keep_ = delimiter_.size() + 2;
        pending_.erase(0, blank + 4);
        state_ = State::Soap;
    }
    if (state_ == State::Soap) {
        size_t at = delimiter_.empty() ? std::string::npos : find_bytes(pending_, delimiter_);
        if (at == std::string::npos) {
            if (pending_.size() > keep_) {
                answer_.append(pending_, 0, pending_.size() - keep_);
                pending_.erase(0, pending_.size() - keep_);
            }
            return;
        }
        answer_.append(pending_, 0, at);
        pending_.erase(0, at);
        state_ = State::Parts;
    }
    while (state_ == State::Parts) {
        if (!in_part_) {
            size_t h = find_bytes(pending_, kContentId);
            if (h == std::string::npos) return;
            size_t eol = find_bytes(pending_, "\r\n", h + kContentId.size());
            if (eol == std::string::npos) return;
            size_t blank = find_bytes(pending_, "\r\n\r\n", eol);
            if (blank == std::string::npos) return;
            size_t v = h + kContentId.size();
            open_part(std::string_view(pending_).substr(v, eol - v));
            pending_.erase(0, blank + 4);
        }
        size_t at = find_bytes(pending_, delimiter_);
        if (at == std::string::npos) {
            if (pending_.size() > keep_) {
                write_part(pending_.data(), pending_.size() - keep_);
                pending_.erase(0, pending_.size() - keep_);
            }
            return;
        }
        write_part(pending_.data(), at >= 2 ? at - 2 : 0); // the CR LF before the delimiter is not data
        close_part();
        pending_.erase(0, at);
    }
}

void ReceiveBuffer::finish() {
    switch (state_) {
    case State::Plain:
        break;
    case State::Start: // never multipart
        answer_.append(pending_);
        break;
    case State::Soap: // no attachments followed
        answer_.append(pending_);
        break;
    case State::Parts:
        if (in_part_) write_part(pending_.data(), pending_.size()); // cut short: keep what came
        break;
    }
    pending_.clear();
    close_part();
}

bool ReceiveBuffer::open_part(std::string_view content_id) {
    close_part();
    in_part_ = true;
    std::string path = prefix_ + safe_file_part(content_id);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd_ >= 0; // a part that cannot be stored is skipped; the transfer goes on
}

void ReceiveBuffer::write_part(const char* p, size_t n) {
    while (fd_ >= 0 && n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            console("download: cannot write an attachment file");
            ::close(fd_);
            fd_ = -1;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

void ReceiveBuffer::close_part() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_part_ = false;
}

// ---------------------------------------------------------------- HTTP

std::vector<std::string> request_headers(Mode mode, const char* action) {
    return {
        std::string("SOAPAction: ") + action,
        mode == Mode::Upload ? "Content-Type: multipart/related; boundary=\"MIME_boundary\""
                             : "Content-Type: text/xml; charset=utf-8",
        "User-Agent: RADUDOZ",
        "Connection: keep-alive",
    };
}

namespace {

struct Body {
    const std::string* text = nullptr;
    size_t pos = 0;
    FILE* file = nullptr;
};

size_t read_body(char* buf, size_t size, size_t nitems, void* userdata) {
    auto* b = static_cast<Body*>(userdata);
    size_t room = size * nitems;
    if (b->file) return fread(buf, 1, room < 1024 ? room : 1024, b->file);
    size_t n = std::min(room, b->text->size() - b->pos);
    memcpy(buf, b->text->data() + b->pos, n);
    b->pos += n;
    return n;
}

size_t write_answer(char* data, size_t size, size_t nmemb, void* userdata) {
    static_cast<ReceiveBuffer*>(userdata)->feed(data, size * nmemb);
    return size * nmemb;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

Reply send(const ejelentes_info* info, const char* action, const std::string& payload, Mode mode,
           const std::string& prefix) {
    global_init();
    std::string url = std::string(info && info->url ? info->url : "") + kEndpointPath;
    std::string ca;
    bool have_ca;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        ca = g_ca_bundle;
        have_ca = g_have_ca_bundle;
    }

    Body body;
    curl_off_t size = 0;
    if (mode == Mode::Upload) {
        body.file = fopen(payload.c_str(), "rb");
        struct stat st {};
        if (!body.file || fstat(fileno(body.file), &st) != 0) {
            if (body.file) fclose(body.file);
            return {kUnreachableFault, 0};
        }
        size = st.st_size;
    } else {
        body.text = &payload;
        size = curl_off_t(payload.size());
    }

    curl_slist* headers = nullptr;
    for (const std::string& h : request_headers(mode, action))
        headers = curl_slist_append(headers, h.c_str());

    ReceiveBuffer rb(mode, prefix);
    long code = 0;
    // A failed transfer is tried once more, with the same protocol settings.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CURL* curl = curl_easy_init();
        if (!curl) {
            console("error curl init ");
            break;
        }
        if (body.file) rewind(body.file);
        body.pos = 0;
        rb.reset();
        code = 0;

        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (have_ca) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        if (info->proxy) {
            curl_easy_setopt(curl, CURLOPT_PROXY, info->proxy);
            if (info->proxy_felhasznalo) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, info->proxy_felhasznalo);
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, info->proxy_jelszo ? info->proxy_jelszo : "");
            }
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_body);
        curl_easy_setopt(curl, CURLOPT_READDATA, &body);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, size);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_answer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &rb);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // HTTP/1.1 as the service expects it: HTTP/2 would drop the Connection header.
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));

        CURLcode res = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(curl);
        rb.finish();
        if (res == CURLE_OK) break;
    }
    curl_slist_free_all(headers);
    if (body.file) fclose(body.file);

    if (code == 0) return {kUnreachableFault, 0};
    return {rb.answer(), code};
}

// ---------------------------------------------------------------- character sets

std::string output_charset() {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    return g_output_charset;
}

char* convert(const char* p, size_t n) {
    if (!p || n == 0) return nullptr;
    iconv_t cd = iconv_open(output_charset().c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    size_t cap = n + n / 2 + 1;
    char* out = static_cast<char*>(calloc(cap + 4, 1)); // room for a wide terminator
    if (!out) {
        iconv_close(cd);
        return nullptr;
    }
    char* in = const_cast<char*>(p);
    size_t in_left = n;
    char* dst = out;
    size_t out_left = cap;
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &dst, &out_left) != size_t(-1)) break;
        if (errno == E2BIG) { // a wider output set: grow instead of cutting the text
            size_t used = size_t(dst - out);
            size_t grown = cap * 2;
            char* bigger = static_cast<char*>(realloc(out, grown + 4));
            if (!bigger) {
                console("E2BIG");
                break;
            }
            memset(bigger + used, 0, grown + 4 - used);
            out = bigger;
            dst = out + used;
            out_left = grown - used;
            cap = grown;
            continue;
        }
        console(errno == EINVAL   ? "EINVAL"
                : errno == EILSEQ ? "Invalid character sequence"
                                  : "unknown error");
        break; // keep what was converted so far
    }
    iconv_close(cd);
    return out;
}

// ---------------------------------------------------------------- temporary files

int make_temp_file(std::string* path) {
    std::vector<std::string> dirs;
    if (const char* tmp = getenv("TMP"); tmp && *tmp) dirs.emplace_back(tmp);
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) dirs.emplace_back(tmp);
    dirs.emplace_back("/tmp");
    for (const std::string& dir : dirs) {
        std::string templ = dir + (dir.back() == '/' ? "" : "/") + "dorvatXXXXXX";
        int fd = mkostemp(templ.data(), O_CLOEXEC); // unique, mode 0600
        if (fd >= 0) {
            *path = templ;
            return fd;
        }
    }
    return -1;
}

} // namespace dorvat

using namespace dorvat;

extern "C" {

const char* charset(const char* name) {
    static std::string stored;
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    if (name && *name) g_output_charset = name;
    stored = g_output_charset;
    return stored.c_str();
}

const char* set_ca_bundle(const char* path) {
    static std::string stored;
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_have_ca_bundle = path && *path;
    g_ca_bundle = g_have_ca_bundle ? path : "";
    stored = g_ca_bundle;
    return g_have_ca_bundle ? stored.c_str() : nullptr;
}

} // extern "C"
