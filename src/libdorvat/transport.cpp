// HTTPS transport: one POST per operation, the multipart download splitter, character sets.
#include "internal.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
constexpr long kDefaultConnectSeconds = 15;
constexpr long kDefaultStallSeconds = 60;
long g_connect_seconds = kDefaultConnectSeconds;
long g_stall_seconds = kDefaultStallSeconds;
std::string g_namespace = kServiceNamespace;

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

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// The value of the Content-Id header in a part's header lines (names compare case-insensitively).
bool content_id_of(std::string_view headers, std::string_view* value) {
    while (!headers.empty()) {
        size_t eol = headers.find("\r\n");
        std::string_view line = headers.substr(0, eol);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), "Content-Id")) {
            *value = trim(line.substr(colon + 1));
            return true;
        }
        if (eol == std::string_view::npos) break;
        headers.remove_prefix(eol + 2);
    }
    return false;
}

} // namespace

std::string service_namespace() {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    return g_namespace;
}

// ---------------------------------------------------------------- receive buffer

ReceiveBuffer::ReceiveBuffer(Mode mode, std::string prefix, size_t cap)
    : mode_(mode), prefix_(std::move(prefix)), cap_(cap) {
    if (mode_ != Mode::Download) state_ = State::Plain;
}

ReceiveBuffer::~ReceiveBuffer() {
    close_part();
}

void ReceiveBuffer::reset() {
    close_part();
    discard_files();
    answer_.clear();
    pending_.clear();
    delimiter_.clear();
    keep_ = 0;
    scanned_ = 0;
    broken_ = false;
    state_ = mode_ == Mode::Download ? State::Start : State::Plain;
}

void ReceiveBuffer::discard_files() {
    close_part();
    for (const std::string& path : created_)
        unlink(path.c_str());
    created_.clear();
}

bool ReceiveBuffer::keep_answer(const char* p, size_t n) {
    if (n > cap_ - answer_.size()) { // the cap is checked before the text grows
        broken_ = true;
        return false;
    }
    answer_.append(p, n);
    return true;
}

bool ReceiveBuffer::feed(const char* data, size_t n) {
    if (broken_) return false;
    if (state_ == State::Plain) return keep_answer(data, n);
    if (state_ == State::Done) return true; // the epilogue after the closing delimiter
    pending_.append(data, n);
    return process();
}

bool ReceiveBuffer::process() {
    if (state_ == State::Start) {
        // Decide once the first header block is complete (a piece may end inside it).
        // A long start without a header block is no multipart answer either.
        size_t from = scanned_ > 3 ? scanned_ - 3 : 0;
        size_t blank = find_bytes(pending_, "\r\n\r\n", from);
        scanned_ = pending_.size();
        if (blank == std::string::npos && pending_.size() < kMaxPartHeader) return true;
        scanned_ = 0;
        if (blank == std::string::npos ||
            std::string_view(pending_).substr(0, blank).find("Content-Type: ") == std::string_view::npos) {
            state_ = State::Plain;
            std::string rest;
            rest.swap(pending_);
            return keep_answer(rest.data(), rest.size());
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
                if (!keep_answer(pending_.data(), pending_.size() - keep_)) return false;
                pending_.erase(0, pending_.size() - keep_);
            }
            return true;
        }
        if (!keep_answer(pending_.data(), at)) return false;
        pending_.erase(0, at);
        state_ = State::Parts;
    }
    while (state_ == State::Parts) {
        if (!in_part_ && !take_part_header()) return !broken_;
        if (broken_) return false;
        if (state_ == State::Done) return true;
        // Each byte is searched about once: what cannot hold the delimiter's start is written out.
        size_t at = find_bytes(pending_, delimiter_);
        if (at == std::string::npos) {
            if (pending_.size() > keep_) {
                write_part(pending_.data(), pending_.size() - keep_);
                pending_.erase(0, pending_.size() - keep_);
            }
            return !broken_;
        }
        write_part(pending_.data(), at >= 2 ? at - 2 : 0); // the CR LF before the delimiter is not data
        close_part();
        if (broken_) return false;
        pending_.erase(0, at);
    }
    return true;
}

// pending_ starts with a delimiter: the closing one ends the stream, any other one is followed by
// the part's header lines up to an empty line. False while more data is needed.
bool ReceiveBuffer::take_part_header() {
    const size_t d = delimiter_.size();
    if (pending_.size() < d + 2) return false;
    if (pending_.compare(d, 2, "--") == 0) {
        state_ = State::Done;
        pending_.clear();
        return true;
    }
    size_t from = std::max(d, scanned_ > 3 ? scanned_ - 3 : 0);
    size_t blank = find_bytes(pending_, "\r\n\r\n", from);
    if (blank == std::string::npos) {
        scanned_ = pending_.size();
        if (pending_.size() - d > kMaxPartHeader) broken_ = true;
        return false;
    }
    scanned_ = 0;
    std::string_view headers = std::string_view(pending_).substr(d, blank - d);
    if (headers.substr(0, 2) == "\r\n") headers.remove_prefix(2);
    std::string_view id;
    if (content_id_of(headers, &id))
        open_part(id);
    else
        in_part_ = true; // a part without a name is skipped
    pending_.erase(0, blank + 4);
    return true;
}

void ReceiveBuffer::finish() {
    switch (state_) {
    case State::Plain:
    case State::Done:
        break;
    case State::Start: // never multipart
    case State::Soap:  // no attachments followed
        keep_answer(pending_.data(), pending_.size());
        break;
    case State::Parts:
        if (in_part_) broken_ = true; // the stream ended inside an attachment: it is cut short
        break;
    }
    pending_.clear();
    close_part();
}

void ReceiveBuffer::open_part(std::string_view content_id) {
    close_part();
    in_part_ = true;
    std::string name = safe_file_part(content_id);
    std::string path = prefix_ + name;
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    // Two parts whose names reduce to the same file keep both: the later one gets a number.
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2; std::find(created_.begin(), created_.end(), path) != created_.end() && n < 1000; ++n) {
        path = prefix_ + stem + "-" + std::to_string(n) + ext;
        flags |= O_EXCL;
    }
    // Attachments carry patients' data: only the owner may read them.
    fd_ = ::open(path.c_str(), flags, 0600);
    if (fd_ >= 0) {
        created_.push_back(path);
    } else {
        // An attachment that cannot be stored fails the download: no partial set is reported done.
        console("download: cannot create an attachment file");
        broken_ = true;
    }
}

void ReceiveBuffer::write_part(const char* p, size_t n) {
    while (fd_ >= 0 && n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // A full disk: the transfer stops and its files are removed.
            console("download: cannot write an attachment file");
            ::close(fd_);
            fd_ = -1;
            broken_ = true;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

void ReceiveBuffer::close_part() {
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) broken_ = true;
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
    int fd = -1;
    size_t pos = 0;
    size_t read = 0; // bytes handed to the transfer
};

size_t read_body(char* buf, size_t size, size_t nitems, void* userdata) {
    auto* b = static_cast<Body*>(userdata);
    size_t room = size * nitems;
    size_t n;
    if (b->fd >= 0) {
        ssize_t got;
        do
            got = pread(b->fd, buf, std::min<size_t>(room, 1024), off_t(b->pos));
        while (got < 0 && errno == EINTR);
        if (got < 0) return CURL_READFUNC_ABORT;
        n = size_t(got);
    } else {
        n = std::min(room, b->text->size() - b->pos);
        memcpy(buf, b->text->data() + b->pos, n);
    }
    b->pos += n;
    b->read += n;
    return n;
}

size_t write_answer(char* data, size_t size, size_t nmemb, void* userdata) {
    // Returning less than was given stops the transfer (an answer past the cap).
    return static_cast<ReceiveBuffer*>(userdata)->feed(data, size * nmemb) ? size * nmemb : 0;
}

// Stops a transfer on which no byte has moved either way for the stall limit (libcurl's own
// low-speed check averages over several seconds and reacts late).
struct Progress {
    long stall_seconds;
    curl_off_t moved = -1;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

int watch_stall(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    (void)dltotal;
    (void)ultotal;
    auto* p = static_cast<Progress*>(userdata);
    auto now = std::chrono::steady_clock::now();
    if (dlnow + ulnow != p->moved) {
        p->moved = dlnow + ulnow;
        p->last = now;
        return 0;
    }
    return now - p->last >= std::chrono::seconds(p->stall_seconds) ? 1 : 0;
}

// Only an https address is ever contacted: the envelope carries the password.
bool https_address(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && iequals(url.substr(0, scheme.size()), scheme);
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A failure worth one more try: the connection broke before the request went out. A stalled
// server is not tried again (the caller would wait twice as long), nor an answer refused here.
bool worth_retry(CURLcode res) {
    switch (res) {
    case CURLE_OK:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_PEER_FAILED_VERIFICATION:
        return false;
    default:
        return true;
    }
}

} // namespace

Reply send(const ejelentes_info* info, const char* action, const std::string& payload, Mode mode,
           const std::string& prefix, int body_fd) {
    global_init();
    std::string url = std::string(info && info->url ? info->url : "") + kEndpointPath;
    if (!https_address(url)) {
        console("not an https address ");
        return {kUnreachableFault, 0};
    }
    std::string ca;
    bool have_ca;
    long connect_seconds, stall_seconds;
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        ca = g_ca_bundle;
        have_ca = g_have_ca_bundle;
        connect_seconds = g_connect_seconds;
        stall_seconds = g_stall_seconds;
    }

    Body body;
    curl_off_t size = 0;
    if (mode == Mode::Upload) {
        struct stat st {};
        if (body_fd < 0 || fstat(body_fd, &st) != 0) return {kUnreachableFault, 0};
        body.fd = body_fd;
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
    CURLcode res = CURLE_FAILED_INIT;
    // A transfer that failed before its request went out is tried once more, with the same
    // protocol settings. An upload whose body has started is never sent twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CURL* curl = curl_easy_init();
        if (!curl) {
            console("error curl init ");
            break;
        }
        body.pos = 0;
        body.read = 0;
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
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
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
        // No call may block for ever: a bound on connecting (TLS handshake included) and on a
        // transfer that moves no byte.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_seconds);
        Progress progress{stall_seconds};
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watch_stall);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        res = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(curl);
        rb.finish();
        if (res == CURLE_OK || rb.broken() || !worth_retry(res)) break;
        if (mode == Mode::Upload && body.read > 0) break;
    }
    curl_slist_free_all(headers);

    if (res == CURLE_OK && !rb.broken()) return {rb.answer(), code};
    rb.discard_files(); // nothing of a failed transfer is kept
    bool refused_here = rb.broken() && (res == CURLE_OK || res == CURLE_WRITE_ERROR);
    if (refused_here) return {std::string(), code}; // too large or cut inside a part: 200002
    return {kUnreachableFault, 0};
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

int make_temp_file() {
    std::vector<std::string> dirs;
    if (const char* tmp = getenv("TMP"); tmp && *tmp) dirs.emplace_back(tmp);
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) dirs.emplace_back(tmp);
    dirs.emplace_back("/tmp");
    for (const std::string& dir : dirs) {
        int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // A file system without unnamed files: a private name, removed at once.
        std::string templ = dir + (dir.back() == '/' ? "" : "/") + "dorvatXXXXXX";
        fd = mkostemp(templ.data(), O_CLOEXEC);
        if (fd >= 0) {
            unlink(templ.c_str());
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
    // A character set the converter does not know is refused: the earlier one stays.
    bool known = false;
    if (name && *name) {
        iconv_t cd = iconv_open(name, "UTF-8");
        known = cd != reinterpret_cast<iconv_t>(-1);
        if (known) iconv_close(cd);
    }
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    if (known) g_output_charset = name;
    stored = g_output_charset;
    return stored.c_str();
}

void set_timeouts(long connect_seconds, long stall_seconds) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_connect_seconds = connect_seconds > 0 ? connect_seconds : kDefaultConnectSeconds;
    g_stall_seconds = stall_seconds > 0 ? stall_seconds : kDefaultStallSeconds;
}

const char* set_namespace(const char* ns) {
    static std::string stored;
    // The value goes into an attribute of every envelope: a character that would end or break
    // the attribute (or any blank) is refused and the earlier namespace stays.
    bool usable = true;
    for (const char* p = ns; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&')
            usable = false;
    }
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    if (!ns || !*ns)
        g_namespace = kServiceNamespace;
    else if (usable)
        g_namespace = ns;
    stored = g_namespace;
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
