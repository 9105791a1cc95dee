// Answer scanner and the per-operation state machines that fill the result records.
//
// The scanner is deliberately small: it reports start tags, end tags and text runs, takes text
// byte for byte (no entities, no CDATA) and recognises elements by their local name only.
#include "internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace dorvat {

namespace {

// Element names in the order of elements.def. lookup_element returns a position in this table, and
// that position is compared against the E_ ids throughout, so the table and those ids must follow
// the same order.
constexpr std::array<std::string_view, E_COUNT> kNames = {
#define DORVAT_ELEM(name) #name,
#include "elements.def"
#undef DORVAT_ELEM
};

// Deepest nesting whose element ids are kept. Deeper start tags still raise depth_ but read back
// as E_UNKNOWN, so no pattern matches inside them.
constexpr int kStackSize = 100;

// The four blank characters allowed between XML tokens. Used for tag names, trailing text and
// fault codes.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Selects what a Pass does with each event. List answers take two passes over the same text: a
// Count pattern sizes and allocates the array, then the matching Fill pattern writes into it. The
// cash desk answer takes three passes: Kassza1 allocates the desks, Kassza2 fills desk fields and
// allocates each desk's reports, and Kassza3 fills the reports.
enum class Pattern {
    Single,
    Login,
    FlatCount,
    FlatFill,
    UnderCount,
    UnderFill,
    StringsCount,
    StringsFill,
    Kassza1,
    Kassza2,
    Kassza3,
};

// One pass over one answer.
class Pass {
  public:
    // hibakod points at the caller's result code. run resets it to 0 before scanning, and the
    // handlers overwrite it on faults or broken input.
    Pass(Pattern p, int32_t* hibakod) : pattern_(p), hibakod_(hibakod) {}

    // Element id of the operation's response wrapper. FlatCount, FlatFill and the Strings patterns
    // reset or allocate when it opens or closes.
    int response = E_UNKNOWN; // R
    int item = E_UNKNOWN;     // item element of "list under result"
    // Field table for list items. It is left null for the string and cash desk patterns, which is
    // why allocate_list sizes desks with sizeof(t_kassza) instead.
    const ItemDesc* desc = nullptr;
    // Where the list lands: the caller's result code, array pointer and count, plus the optional
    // osszes and last_kod targets that UnderCount writes.
    ListRef list{};
    get_token_response* single = nullptr;
    login_response* login = nullptr;
    get_user_kassza_response* kassza = nullptr;

    void run(std::string_view text);

  private:
    // Returns E_UNKNOWN for negative depths, for depths above the open tag, and for levels past
    // kStackSize that were never stored.
    int at(int depth) const {
        return depth >= 0 && depth < kStackSize && depth <= depth_ ? stack_[depth] : E_UNKNOWN;
    }
    int top() const { return at(depth_); }
    int parent() const { return depth_ >= 1 ? at(depth_ - 1) : E_UNKNOWN; }
    int grandparent() const { return depth_ >= 2 ? at(depth_ - 2) : E_UNKNOWN; }

    void start(int e);
    void end();
    void text(const char* p, size_t n);
    void broken();

    void on_start(int e);
    void on_end(int e);
    void on_text(const char* p, size_t n);

    void allocate_list();
    void* item_at(int32_t index) const;
    void fill(void* record, const ItemDesc& d, int elem, const char* p, size_t n) const;

    Pattern pattern_;
    int32_t* hibakod_;
    int stack_[kStackSize] = {};
    int depth_ = -1;
    bool overflow_reported_ = false;
    int32_t counter_ = 0;
    int32_t outer_ = 0;
};

// The parse_* functions skip their remaining passes once a pass leaves a nonzero result code, so a
// broken answer is not filled further.
void Pass::broken() {
    *hibakod_ = DORVAT_E_BROKEN_ANSWER;
    console("\n\nbroken XML structure");
}

// Walks the text once, turning each tag into start/end calls and each run between tags into a text
// call. End tags close whatever is on top; their name is not checked. Example:
// "<s:Body><r>7</r></s:Body>" gives start(Body), start(r), text("7"), end, end.
void Pass::run(std::string_view s) {
    *hibakod_ = 0;
    depth_ = -1;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        // A '<' in the last byte has no tag to read. It falls through to the trailing-blank check
        // below and is reported as broken.
        if (s[i] == '<' && i + 1 < n) {
            size_t close = s.find('>', i + 1);
            if (close == std::string_view::npos) { // a tag that never ends: the rest is broken
                broken();
                return;
            }
            // The tag body skips "</" for end tags and "<" otherwise. For "<?xml version='1.0'?>"
            // decl is set and the trailing '?' is dropped, so the declaration opens and closes at
            // once.
            bool end_tag = s[i + 1] == '/';
            bool decl = s[i + 1] == '?';
            std::string_view tag = s.substr(i + (end_tag ? 2 : 1), close - i - (end_tag ? 2 : 1));
            bool empty = false;
            // "<a:x k='1'/>" becomes "a:x k='1'" with empty set, and is handled as a start
            // immediately followed by an end.
            if (!tag.empty() && (tag.back() == '/' || tag.back() == '?')) {
                empty = tag.back() == '/';
                tag.remove_suffix(1);
            }
            // The name runs to the first blank; the prefix ends at its first ':'.
            size_t blank = 0;
            while (blank < tag.size() && !is_blank(tag[blank]))
                ++blank;
            std::string_view name = tag.substr(0, blank);
            size_t colon = name.find(':');
            // "soap:Envelope" becomes "Envelope": only the part after the first colon is matched.
            if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
            int e = lookup_element(name);
            if (end_tag) {
                end();
            } else if (empty || decl) {
                start(e);
                end();
            } else {
                start(e);
            }
            i = close + 1;
            continue;
        }
        // Text runs from i to the next '<', with entities kept as written. When no further '<'
        // exists, the remainder is trailing content.
        size_t next = s.find('<', i + 1);
        if (s[i] != '<' && next != std::string_view::npos) {
            text(s.data() + i, next - i);
            i = next;
            continue;
        }
        // After the last tag only blanks may follow.
        for (; i < n; ++i) {
            if (!is_blank(s[i])) {
                broken();
                return;
            }
        }
    }
}

// Depth grows even past kStackSize so that the matching end tags still balance. The overflow
// message is printed once per pass.
void Pass::start(int e) {
    ++depth_;
    if (depth_ < kStackSize) {
        stack_[depth_] = e;
    } else if (!overflow_reported_) {
        console("stack overflow");
        overflow_reported_ = true;
    }
    // Unknown elements stay on the stack for parent checks but trigger no handler.
    if (e != E_UNKNOWN) on_start(e);
}

void Pass::end() {
    if (depth_ < 0) return; // more end tags than start tags: nothing to close
    // on_end sees the ended element still on top, so parent() inside it is the ended element's
    // parent.
    int e = top();
    if (e != E_UNKNOWN) on_end(e);
    --depth_;
}

// A kod directly inside EJelentesExceptionElement carries the service's error number. It replaces
// any code set by a Fault start and is not passed to the pattern handlers.
void Pass::text(const char* p, size_t n) {
    if (top() == E_kod && parent() == E_EJelentesExceptionElement) {
        *hibakod_ = fault_code(p, n);
        return;
    }
    on_text(p, n);
}

// Bounds-checked slot lookup. Text for an index past the allocated count, or arriving after
// allocation failed, is dropped instead of written.
void* Pass::item_at(int32_t index) const {
    if (!*list.array || index < 0 || index >= *list.darab) return nullptr;
    return (*list.array)[index];
}

// Writes the text into the first field whose element id matches elem, at that field's byte offset
// in the record; an element with no field is ignored. Int fields take leading_int, Str fields take
// convert and Raw fields take an exact copy, and both string kinds go through replace.
void Pass::fill(void* record, const ItemDesc& d, int elem, const char* p, size_t n) const {
    for (size_t k = 0; k < d.count; ++k) {
        const FieldDef& f = d.fields[k];
        if (f.elem != elem) continue;
        char* base = static_cast<char*>(record) + f.offset;
        switch (f.kind) {
        case FieldKind::Int:
            *reinterpret_cast<int32_t*>(base) = leading_int(p, n);
            break;
        case FieldKind::Str:
            replace(reinterpret_cast<char**>(base), convert(p, n));
            break;
        case FieldKind::Raw:
            replace(reinterpret_cast<char**>(base), dup_n(p, n));
            break;
        }
        return;
    }
}

// A repeated response element replaces the earlier array instead of leaking it.
void Pass::allocate_list() {
    // Depending on the pattern, the old array holds strings, desk records or desc records, so each
    // kind is released with its own routine.
    if (*list.array) {
        if (pattern_ == Pattern::StringsCount) {
            for (int32_t k = 0; k < *list.darab; ++k)
                free((*list.array)[k]);
            free(*list.array);
        } else if (pattern_ == Pattern::Kassza1) {
            for (int32_t k = 0; k < *list.darab; ++k)
                free_kassza(static_cast<t_kassza*>((*list.array)[k]));
            free(*list.array);
        } else {
            free_items(*desc, *list.array, *list.darab);
        }
        *list.array = nullptr;
        *list.darab = 0;
    }
    // Zero matches leave the array null with count 0, which is how an empty list is reported.
    if (counter_ <= 0) return;
    void** arr = static_cast<void**>(calloc(size_t(counter_), sizeof(void*)));
    if (!arr) return;
    // String slots stay null until StringsFill stores each one. Record slots hold zeroed records,
    // so every field starts as null or 0.
    if (pattern_ != Pattern::StringsCount) {
        size_t size = pattern_ == Pattern::Kassza1 ? sizeof(t_kassza) : desc->size;
        for (int32_t k = 0; k < counter_; ++k) {
            arr[k] = calloc(1, size);
            // If a record allocation fails, the partial array is released and the list stays
            // empty, so later item_at calls return null.
            if (!arr[k]) {
                for (int32_t j = 0; j < k; ++j)
                    free(arr[j]);
                free(arr);
                return;
            }
        }
    }
    *list.array = arr;
    *list.darab = counter_;
}

void Pass::on_start(int e) {
    switch (pattern_) {
    case Pattern::Single:
        break;
    case Pattern::Login:
        if (e == E_Fault) *hibakod_ = DORVAT_E_LOGIN_FAULT;
        break;
    // In the count patterns counter_ restarts when its container opens, so only the last such
    // container's items are counted. Example: two result elements inside one response give 2.
    case Pattern::FlatCount:
        if (e == response) counter_ = 0;
        if (e == E_result) ++counter_;
        break;
    case Pattern::FlatFill:
        if (e == response) counter_ = 0;
        break;
    // Only item elements sitting directly under result are counted.
    case Pattern::UnderCount:
        if (e == E_result) counter_ = 0;
        if (e == item && parent() == E_result) ++counter_;
        break;
    case Pattern::UnderFill:
        if (e == E_result) counter_ = 0;
        break;
    case Pattern::StringsCount:
        if (e == response) counter_ = 0;
        if (e == E_result && parent() == response) ++counter_;
        break;
    case Pattern::StringsFill:
        if (e == response) counter_ = 0;
        break;
    // Counts the result elements directly inside getUserKasszaResponseElement, one per cash desk.
    case Pattern::Kassza1:
        if (e == E_getUserKasszaResponseElement) counter_ = 0;
        if (e == E_result && parent() == E_getUserKasszaResponseElement) ++counter_;
        break;
    // outer_ is the desk index and restarts with the response, while counter_ restarts for each
    // desk's result. Kassza2 counts that desk's jelentesek children; Kassza3 instead uses counter_
    // as the current report index.
    case Pattern::Kassza2:
    case Pattern::Kassza3:
        if (e == E_getUserKasszaResponseElement) outer_ = 0;
        if (e == E_result && parent() == E_getUserKasszaResponseElement) counter_ = 0;
        if (pattern_ == Pattern::Kassza2 && e == E_jelentesek && parent() == E_result) ++counter_;
        break;
    }
    // Any other service fault without a code of its own is a failure, never an empty success.
    if (e == E_Fault && pattern_ != Pattern::Login) *hibakod_ = DORVAT_E_FAULT;
}

// on_end runs before the pop, so allocation happens once the container has closed and the count is
// final.
void Pass::on_end(int e) {
    switch (pattern_) {
    case Pattern::Single:
    case Pattern::Login:
        break;
    case Pattern::FlatCount:
    case Pattern::UnderCount:
    case Pattern::StringsCount:
        if (e == response) allocate_list();
        break;
    // Fill patterns advance counter_ as each item closes, so text inside the first item goes to
    // slot 0 and text inside the second to slot 1.
    case Pattern::FlatFill:
        if (e == E_result) ++counter_;
        break;
    case Pattern::UnderFill:
        if (e == item && parent() == E_result) ++counter_;
        break;
    case Pattern::StringsFill:
        if (e == E_result && parent() == response) ++counter_;
        break;
    case Pattern::Kassza1:
        if (e == E_getUserKasszaResponseElement) allocate_list();
        break;
    // At the end of each desk's result, that desk's earlier report list is released and a zeroed
    // one sized by counter_ is built.
    case Pattern::Kassza2:
        if (e == E_result) {
            if (auto* k = static_cast<t_kassza*>(item_at(outer_))) {
                if (k->jelentesek) {
                    free_items(kJelentesDesc, reinterpret_cast<void**>(k->jelentesek), k->jelentesek_darab);
                    k->jelentesek = nullptr;
                    k->jelentesek_darab = 0;
                }
                if (counter_ > 0) {
                    auto** arr = static_cast<t_jelentes**>(calloc(size_t(counter_), sizeof(t_jelentes*)));
                    if (arr) {
                        // made counts the records actually allocated, so the stored count never
                        // covers a null slot.
                        int32_t made = 0;
                        while (made < counter_ &&
                               (arr[made] = static_cast<t_jelentes*>(calloc(1, sizeof(t_jelentes)))))
                            ++made;
                        k->jelentesek = arr;
                        k->jelentesek_darab = made;
                    }
                }
            }
            // Advances to the next desk whether or not a record existed for this one, keeping
            // outer_ aligned with the count from the first pass.
            ++outer_;
        }
        break;
    case Pattern::Kassza3:
        // Kassza3 advances the desk at each closing result and the report at each closing
        // jelentesek.
        if (e == E_result) ++outer_;
        if (e == E_jelentesek && parent() == E_result) ++counter_;
        break;
    }
}

// Every match here is made on the current element and its parent, so the same element name
// elsewhere in the answer is ignored.
void Pass::on_text(const char* p, size_t n) {
    const int cur = top();
    if (cur == E_UNKNOWN) return;
    switch (pattern_) {
    case Pattern::Single:
        // The single result is stored byte for byte, without convert.
        if (cur == E_result && parent() == response) replace(&single->result, dup_n(p, n));
        break;
    case Pattern::Login:
        // Login fields count only when they sit directly inside result.
        if (parent() != E_result) break;
        if (cur == E_kulcs)
            replace(&login->kulcs, convert(p, n));
        else if (cur == E_megjegyezes)
            replace(&login->megjegyezes, convert(p, n));
        else if (cur == E_informacio)
            replace(&login->informacio, convert(p, n));
        break;
    case Pattern::FlatCount:
        break;
    case Pattern::FlatFill:
        // Fields are direct children of each result, and counter_ selects the item.
        if (parent() == E_result)
            if (void* it = item_at(counter_)) fill(it, *desc, cur, p, n);
        break;
    case Pattern::UnderCount:
        // Records the total (osszes) and the last kod seen, when the caller supplied those
        // targets. A later kod replaces an earlier one.
        if (list.osszes && cur == E_osszes) *list.osszes = leading_int(p, n);
        if (list.last_kod && cur == E_kod) replace(list.last_kod, dup_n(p, n));
        break;
    case Pattern::UnderFill:
        // Fields are children of an item element that sits in result.
        if (parent() == item && grandparent() == E_result)
            if (void* it = item_at(counter_)) fill(it, *desc, cur, p, n);
        break;
    case Pattern::StringsCount:
        break;
    case Pattern::StringsFill:
        // Each string is the text of a result directly inside the response. It is stored at index
        // counter_, bounded by the count from StringsCount.
        if (cur == E_result && parent() == response && *list.array && counter_ >= 0 &&
            counter_ < *list.darab) {
            char** slot = reinterpret_cast<char**>(*list.array) + counter_;
            replace(slot, dup_n(p, n));
        }
        break;
    case Pattern::Kassza1:
        break;
    case Pattern::Kassza2:
        if (parent() == E_result)
            if (void* k = item_at(outer_)) fill(k, kKasszaDesc, cur, p, n);
        break;
    case Pattern::Kassza3:
        // Report fields sit inside jelentesek under a desk's result: outer_ picks the desk and
        // counter_ picks its report.
        if (parent() == E_jelentesek && grandparent() == E_result)
            if (auto* k = static_cast<t_kassza*>(item_at(outer_)))
                if (k->jelentesek && counter_ >= 0 && counter_ < k->jelentesek_darab)
                    fill(k->jelentesek[counter_], kJelentesDesc, cur, p, n);
        break;
    }
}

} // namespace

// Linear search with exact, case-sensitive comparison. Any name not in the table gives E_UNKNOWN.
int lookup_element(std::string_view local_name) {
    for (int k = 0; k < E_COUNT; ++k)
        if (kNames[k] == local_name) return k;
    return E_UNKNOWN;
}

// Decides by the first element's local name whether the text is a SOAP envelope. Example: a BOM,
// "<?xml ...?>", a comment, then "<soap:Envelope ...>" gives true, while empty or text-only input
// gives false.
bool is_envelope(std::string_view s) {
    size_t i = 0;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3; // a byte-order mark
    for (;;) {
        while (i < s.size() && is_blank(s[i]))
            ++i;
        if (i + 1 >= s.size() || s[i] != '<') return false;
        if (s[i + 1] == '?' || s[i + 1] == '!') { // declaration, comment, document type
            // Comments end at "-->"; declarations and document types end at the next '>'.
            size_t close = s.find(s.substr(i, 4) == "<!--" ? "-->" : ">", i + 2);
            if (close == std::string_view::npos) return false;
            i = close + 1;
            continue;
        }
        size_t end = i + 1;
        while (end < s.size() && !is_blank(s[end]) && s[end] != '>' && s[end] != '/')
            ++end;
        std::string_view name = s.substr(i + 1, end - i - 1);
        size_t colon = name.find(':');
        if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
        return name == "Envelope";
    }
}

// Converts fault text to a positive code. " 42\n" gives 42, while "0", "-5", "4x" and "2147483648"
// give DORVAT_E_FAULT. Allowing at most ten digits keeps the accumulator inside int64_t until the
// range check.
int32_t fault_code(const char* p, size_t n) {
    std::string_view v(p, n);
    while (!v.empty() && is_blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && is_blank(v.back()))
        v.remove_suffix(1);
    if (v.empty() || v.size() > 10) return DORVAT_E_FAULT;
    int64_t code = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return DORVAT_E_FAULT;
        code = code * 10 + (c - '0');
    }
    return code > 0 && code <= INT32_MAX ? int32_t(code) : DORVAT_E_FAULT;
}

// One pass suffices because the answer carries a single result string.
void parse_single(std::string_view text, int response_elem, get_token_response* r) {
    Pass pass(Pattern::Single, &r->hibakod);
    pass.response = response_elem;
    pass.single = r;
    pass.run(text);
}

void parse_login(std::string_view text, login_response* r) {
    Pass pass(Pattern::Login, &r->hibakod);
    pass.login = r;
    pass.run(text);
}

// Runs a count pass, then a fill pass over the same text. The fill is skipped when counting
// already set a result code, and run clears the code again before filling.
void parse_flat_list(std::string_view text, int response_elem, const ItemDesc& desc, ListRef ref) {
    Pass count(Pattern::FlatCount, ref.hibakod);
    count.response = response_elem;
    count.desc = &desc;
    count.list = ref;
    count.run(text);
    if (*ref.hibakod != 0) return;
    Pass fill(Pattern::FlatFill, ref.hibakod);
    fill.response = response_elem;
    fill.desc = &desc;
    fill.list = ref;
    fill.run(text);
}

// Same two passes as the flat list, but the counted and filled items are item_elem elements nested
// under result.
void parse_list_under_result(std::string_view text, int response_elem, int item_elem, const ItemDesc& desc,
                             ListRef ref) {
    Pass count(Pattern::UnderCount, ref.hibakod);
    count.response = response_elem;
    count.item = item_elem;
    count.desc = &desc;
    count.list = ref;
    count.run(text);
    if (*ref.hibakod != 0) return;
    Pass fill(Pattern::UnderFill, ref.hibakod);
    fill.response = response_elem;
    fill.item = item_elem;
    fill.desc = &desc;
    fill.list = ref;
    fill.run(text);
}

// Same two passes, with plain strings as items, so no field table is needed.
void parse_string_list(std::string_view text, int response_elem, ListRef ref) {
    Pass count(Pattern::StringsCount, ref.hibakod);
    count.response = response_elem;
    count.list = ref;
    count.run(text);
    if (*ref.hibakod != 0) return;
    Pass fill(Pattern::StringsFill, ref.hibakod);
    fill.response = response_elem;
    fill.list = ref;
    fill.run(text);
}

// Three passes share one ListRef onto r's desk array. Each later pass relies on the records the
// previous one allocated, so the loop stops at the first nonzero result code.
void parse_kassza(std::string_view text, get_user_kassza_response* r) {
    ListRef ref{&r->hibakod, reinterpret_cast<void***>(&r->kasszak), &r->darab};
    for (Pattern p : {Pattern::Kassza1, Pattern::Kassza2, Pattern::Kassza3}) {
        Pass pass(p, &r->hibakod);
        pass.response = E_getUserKasszaResponseElement;
        pass.list = ref;
        pass.kassza = r;
        pass.run(text);
        if (r->hibakod != 0) return;
    }
}

} // namespace dorvat
