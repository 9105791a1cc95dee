/*
 * Parses a raw message with GMime into the sender address, the Date header as Unix seconds and the
 * decoded text of its text parts. readMail initialises the library once and builds the message
 * from an in-memory stream. It then hands the body to collectTexts, which walks multipart trees
 * depth first and collects text leaves in order, skipping attached messages.
 */
#include "ereport/mimetext.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zk::mail {

namespace {

// Recurses into each child of a multipart in index order, so texts keeps the parts in the order
// they appear in the message.
void collectTexts(GMimeObject* part, std::vector<std::string>* texts) {
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* mp = GMIME_MULTIPART(part);
        const int n = g_mime_multipart_get_count(mp);
        for (int k = 0; k < n; ++k)
            collectTexts(g_mime_multipart_get_part(mp, k), texts);
        return;
    }
    if (GMIME_IS_MESSAGE_PART(part)) return; // forwarded messages are someone else's
    if (!GMIME_IS_TEXT_PART(part)) return;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    // A part without a content type is kept; one whose type is not text is skipped.
    if (type && !g_mime_content_type_is_type(type, "text", "*")) return;
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part)); // decoded, UTF-8
    if (text) {
        texts->emplace_back(text);
        g_free(text);
    }
}

} // namespace

bool readMail(const std::string& raw, MailParts* out) {
    static std::once_flag once;
    // call_once makes g_mime_init run only once, even when two threads parse mail at the same
    // time.
    std::call_once(once, [] { g_mime_init(); });
    *out = MailParts();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message) return false;

    InternetAddressList* from = g_mime_message_get_from(message);
    // Takes the first mailbox address; group entries are passed over, and the loop ends as soon as
    // from is filled.
    for (int k = 0; from && k < internet_address_list_length(from) && out->from.empty(); ++k) {
        InternetAddress* a = internet_address_list_get_address(from, k);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (addr) out->from = addr;
        }
    }
    std::transform(out->from.begin(), out->from.end(), out->from.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });

    // Without a Date header, hasDate stays false and dateUtc stays 0, which validationCodeIn
    // rejects.
    if (GDateTime* date = g_mime_message_get_date(message)) {
        out->hasDate = true;
        out->dateUtc = g_date_time_to_unix(date);
    }
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) collectTexts(body, &out->texts);
    g_object_unref(message);
    return true;
}

} // namespace zk::mail
