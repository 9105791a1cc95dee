/*
 * Converts text between Qt strings and Windows-1250 bytes through iconv, and checks bytes for
 * valid UTF-8. Both directions use one helper that converts a whole buffer in a single call. When
 * that fails, toCp1250 tries each character alone to find the first one that cannot be encoded.
 * fromCp1250 instead decodes byte by byte and puts U+FFFD in place of each byte it cannot convert.
 */
#include "data/codepage.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace zk {

namespace {
// iconv, converting one whole buffer; false when a character cannot be converted.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The buffer is four times the input plus a margin, so the result fits in one iconv call
    // either way: a code-page byte needs at most three UTF-8 bytes, and UTF-8 never shrinks into
    // more code-page bytes.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Input left unconverted counts as a failure, just like an error return.
    if (r == size_t(-1) || srcLeft != 0) return false;
    out.resize(out.size() - int(dstLeft));
    return true;
}
} // namespace

std::optional<QByteArray> toCp1250(const QString& text, QChar* badChar) {
    QByteArray out;
    if (convert("CP1250", "UTF-8", text.toUtf8(), out)) return out;
    if (badChar) {
        for (const QChar c : text) {
            QByteArray one;
            if (!convert("CP1250", "UTF-8", QString(c).toUtf8(), one)) {
                *badChar = c;
                break;
            }
        }
    }
    return std::nullopt;
}

QString fromCp1250(const QByteArray& bytes) {
    QByteArray out;
    if (convert("UTF-8", "CP1250", bytes, out)) return QString::fromUtf8(out);
    // Bytes undefined in the code page (0x81, 0x83 …): take them one by one.
    QString s;
    for (const char ch : bytes) {
        QByteArray one;
        s += convert("UTF-8", "CP1250", QByteArray(1, ch), one) ? QString::fromUtf8(one)
                                                                : QString(QChar(0xFFFD));
    }
    return s;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = dec.decode(bytes);
    return !dec.hasError();
}

} // namespace zk
