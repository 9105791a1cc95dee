// Internal interfaces of libdorvat (not exported).
#pragma once

#include "dorvat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dorvat {

// ---- small helpers (util.cpp)
char* dup(const char* s);                // NULL stays NULL
char* dup_n(const char* p, size_t n);    // byte copy plus NUL
void replace(char** field, char* value); // frees the old value
void console(const char* text);          // diagnostics on stderr; never secrets
void free_secret(char* s);               // wipes, then frees
std::string xml_escape(std::string_view v);
bool present(const char* s); // neither NULL nor empty
int32_t leading_int(const char* p, size_t n);
std::string base_name(std::string_view path); // part after the last '/' or '\'

// ---- transport (transport.cpp)
enum class Mode { Message, Upload, Download };

extern const char* const kServiceNamespace; // the default of set_namespace
std::string service_namespace();            // the namespace requests are sent with
extern const char* const kEndpointPath;
extern const char* const kUnreachableFault;

// The request headers in the order they are sent.
std::vector<std::string> request_headers(Mode mode, const char* action);

// The answer to one request and its HTTP status (0 when none arrived).
struct Reply {
    std::string text;
    long status = 0;
    operator std::string_view() const { return text; }
};

// Posts one request. Message and download modes send `payload` (the envelope); upload mode sends
// the open message file `body_fd` from its start. Download mode writes the attachments to
// prefix + Content-Id. The answer is the body received; the library's own fault text (200000)
// when no complete HTTP answer arrived (unreachable, stalled, cut off); an empty text (200002)
// when the answer was larger than kAnswerCap or its multipart stream ended inside a part. A failed
// upload is never sent again once any byte of its body has gone out.
Reply send(const ejelentes_info* info, const char* action, const std::string& payload, Mode mode,
           const std::string& prefix = std::string(), int body_fd = -1);

// Largest answer text kept in memory (attachments go to files and have no limit).
constexpr size_t kAnswerCap = size_t(64) << 20;

// Accumulates one answer; in download mode splits the multipart stream into the SOAP part
// (the answer text) and attachment files.
class ReceiveBuffer {
  public:
    ReceiveBuffer(Mode mode, std::string prefix, size_t cap = kAnswerCap);
    ~ReceiveBuffer();
    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

    // False when the transfer must stop: the answer outgrew the cap or a part header never ended.
    bool feed(const char* data, size_t n);
    void finish();        // end of the stream: flushes what was held back
    void reset();         // before a repeated transfer
    void discard_files(); // a failed transfer leaves no attachment behind
    const std::string& answer() const { return answer_; }
    // The answer cannot be used: too large, a part header without end, cut inside a part, or an
    // attachment that could not be stored (a full disk).
    bool broken() const { return broken_; }

  private:
    bool process();
    bool take_part_header();
    void open_part(std::string_view content_id);
    void write_part(const char* p, size_t n);
    void close_part();
    bool keep_answer(const char* p, size_t n);

    Mode mode_;
    std::string prefix_;
    size_t cap_;
    std::string answer_;
    std::string pending_;
    enum class State { Start, Plain, Soap, Parts, Done } state_ = State::Start;
    std::string delimiter_;
    size_t keep_ = 0;
    size_t scanned_ = 0; // bytes of pending_ already searched for the end of a header block
    int fd_ = -1;
    bool in_part_ = false; // inside an attachment (fd_ may be -1 when it could not be created)
    bool broken_ = false;
    std::vector<std::string> created_; // attachment files written by this transfer
};

// Character-set conversion from UTF-8 to the output character set; NULL for empty input or when
// the converter cannot be opened.
char* convert(const char* p, size_t n);
std::string output_charset();

// An unnamed temporary file in $TMP (else $TMPDIR, else /tmp): it has no name from the start,
// so nothing is left behind even when the process is killed. Returns the descriptor or -1.
int make_temp_file();

// ---- upload message (upload.cpp)
// Builds the multipart message file for bekuldes/javitas. `head` is the envelope up to and with
// the operation's leading elements, `close_element` the operation's closing body tag. Returns 0
// or a library error code; on success *fd is the message file, open for reading (the caller closes it).
int32_t build_upload_message(const std::string& head, const char* close_element, const char* action,
                             const t_csatolmany_lista* lista, int* fd);

// Checks that every listed file can be read before anything is sent (0 or 200100).
int32_t check_upload_files(const t_csatolmany_lista* lista);

// ---- scanner and parser (parser.cpp)
enum Elem : int {
#define DORVAT_ELEM(name) E_##name,
#include "elements.def"
#undef DORVAT_ELEM
    E_COUNT
};
constexpr int E_UNKNOWN = -1;
int lookup_element(std::string_view local_name);

enum class FieldKind { Str, Raw, Int };
struct FieldDef {
    int elem;
    size_t offset;
    FieldKind kind;
};
struct ItemDesc {
    size_t size;
    const FieldDef* fields;
    size_t count;
};
extern const ItemDesc kJelentesDesc, kBekuldesDesc, kBekuldesV5Desc, kJelentesElemDesc, kLeirasDesc,
    kLeirasV5Desc, kJellemzoDesc, kKasszaDesc;

// Where a list result keeps its parts.
struct ListRef {
    int32_t* hibakod;
    void*** array;
    int32_t* darab;
    int32_t* osszes = nullptr; // getBekuldesek: any osszes (count pass)
    char** last_kod = nullptr; // jellemzok: the last kod met (count pass)
};

// Whether the answer's first element is a SOAP Envelope (any prefix).
bool is_envelope(std::string_view text);
// The code of a service fault: a positive whole number, anything else counts as 1.
int32_t fault_code(const char* p, size_t n);

void parse_single(std::string_view text, int response_elem, get_token_response* r);
void parse_login(std::string_view text, login_response* r);
void parse_flat_list(std::string_view text, int response_elem, const ItemDesc& desc, ListRef ref);
void parse_list_under_result(std::string_view text, int response_elem, int item_elem, const ItemDesc& desc,
                             ListRef ref);
void parse_string_list(std::string_view text, int response_elem, ListRef ref);
void parse_kassza(std::string_view text, get_user_kassza_response* r);

// ---- records (records.cpp)
void free_item(const ItemDesc& desc, void* item);
void free_items(const ItemDesc& desc, void** items, int32_t n);
void free_kassza(t_kassza* k);

} // namespace dorvat
