// The answer scanner, the parse modes' corner cases and the download splitter, tested directly.
#include "internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace dorvat;

namespace {

// Parses on construction and frees the parsed items on destruction. `r` is value-initialised, so
// every field the parse does not set stays zero or null.
struct JelentesList {
    get_bek_jelentes_nev_response r{};
    explicit JelentesList(std::string_view text) {
        parse_flat_list(text, E_getBekJelentesNevResponseElement, kJelentesDesc,
                        {&r.hibakod, reinterpret_cast<void***>(&r.jelentesek), &r.darab});
    }
    ~JelentesList() { free_items(kJelentesDesc, reinterpret_cast<void**>(r.jelentesek), r.darab); }
};

// A repeated `kod` keeps the last text, "B". Unknown elements, blank text, attributes, namespace
// prefixes and CRLF line ends are ignored, and an absent `leiras` stays null.
TEST(DorvatScanner, FieldsTakeTheirLastTextAndIgnoreBlanksAndUnknownElements) {
    JelentesList l(
        "<?xml version='1.0'?>\n<a:Envelope xmlns:a='urn:a'><a:Body>\r\n"
        "<getBekJelentesNevResponseElement xmlns:x=\"urn:x\">\n"
        "  <x:result attr=\"1\">\n    <kod>A</kod>\n    <kod>B</kod>\n    <ismeretlen>Z</ismeretlen>\n"
        "    <nev>N</nev>   \n  </x:result>\n"
        "</getBekJelentesNevResponseElement></a:Body></a:Envelope>\n\n");
    ASSERT_EQ(l.r.hibakod, 0);
    ASSERT_EQ(l.r.darab, 1);
    EXPECT_STREQ(l.r.jelentesek[0]->kod, "B");
    EXPECT_STREQ(l.r.jelentesek[0]->nev, "N");
    EXPECT_EQ(l.r.jelentesek[0]->leiras, nullptr);
}

// The 150 nested `<w>` go deeper than the scanner tracks, so the exception code inside is not
// read. The leading stray end tags must not disturb the depth either, so the response element
// after them is still found.
TEST(DorvatScanner, NestingBeyondTheStackAndStrayEndTagsKeepLaterElementsInPlace) {
    std::string deep;
    for (int k = 0; k < 150; ++k)
        deep += "<w>";
    deep += "<EJelentesExceptionElement><kod>9</kod></EJelentesExceptionElement>";
    for (int k = 0; k < 150; ++k)
        deep += "</w>";
    std::string text = "</x></y>" + deep +
                       "<getBekJelentesNevResponseElement><result><kod>A</kod></result>"
                       "</getBekJelentesNevResponseElement>";
    JelentesList l(text);
    EXPECT_EQ(l.r.hibakod, 0); // the code sat too deep to be seen
    ASSERT_EQ(l.r.darab, 1);
    EXPECT_STREQ(l.r.jelentesek[0]->kod, "A");
}

// A fault with no code gives 101. A code under `detail`/EJelentesExceptionElement replaces it,
// even with a trailing space ("8 " gives 8). A `kod` directly under Fault is not taken. A normal
// answer gives 0.
TEST(DorvatScanner, LoginFaultCodeReplacesTheBareFaultCode) {
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"<s:Fault><faultstring>x</faultstring></s:Fault>", 101},
        {"<s:Fault><detail><EJelentesExceptionElement><kod>8 "
         "</kod></EJelentesExceptionElement></detail></s:Fault>",
         8},
        {"<Fault><kod>5</kod></Fault>", 101},
        {"<r><result><kulcs>K</kulcs></result></r>", 0},
    };
    for (const Case& c : cases) {
        login_response r{};
        parse_login(c.text, &r);
        EXPECT_EQ(r.hibakod, c.code) << c.text;
        free(r.kulcs);
    }
}

// Trailing text is ignored, leading space and a sign are accepted, a non-digit start or empty text
// gives 0, and overflow is clamped to INT32_MAX.
TEST(DorvatScanner, IntegersTakeTheLeadingNumber) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12abc", 12}, {" -7", -7}, {"x1", 0}, {"", 0}, {"99999999999", INT32_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(leading_int(c.text, strlen(c.text)), c.value) << c.text;
}

// Conversion stops at the first invalid byte and keeps "ab". Empty input yields null, not an empty
// string.
TEST(DorvatScanner, ConversionKeepsWhatPrecedesAnInvalidSequence) {
    char* s = convert("ab\xff\xfe"
                      "cd",
                      6);
    EXPECT_STREQ(s, "ab");
    free(s);
    EXPECT_EQ(convert("", 0), nullptr);
}

TEST(DorvatScanner, ConversionToAWiderCharacterSetKeepsTheWholeText) {
    // The charset is switched back to UTF-8 right after the call so later tests run with the
    // default. The result is compared as 20 raw bytes because the embedded NULs would stop a
    // string comparison.
    charset("UTF-32LE");
    char* s = convert("abcd\xc5\x91", 6); // five characters, twenty bytes
    charset("UTF-8");
    ASSERT_NE(s, nullptr);
    const char expected[] = "a\0\0\0b\0\0\0c\0\0\0d\0\0\0\x51\x01\0\0";
    EXPECT_EQ(std::string(s, 20), std::string(expected, 20));
    free(s);
}

// Both slash kinds count as separators. A trailing separator leaves an empty name, and "../.."
// keeps its last "..".
TEST(DorvatTransport, FileNamesAreCutAfterTheLastSeparatorOfEitherKind) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/a/b\\c.txt", "c.txt"},
                 {"C:\\x/y\\F1.TXT", "F1.TXT"},
                 {"a\\b/c", "c"},
                 {"F1.TXT", "F1.TXT"},
                 {"dir/", ""},
                 {"../..", ".."}};
    for (const Case& c : cases)
        EXPECT_EQ(base_name(c.path), c.name) << c.path;
}

// Only the Content-Type line differs between modes, and a download request is sent with the same
// headers as a message.
TEST(DorvatTransport, HeadersInTheirOrder) {
    EXPECT_EQ(request_headers(Mode::Message, "login"),
              (std::vector<std::string>{"SOAPAction: login", "Content-Type: text/xml; charset=utf-8",
                                        "User-Agent: RADUDOZ", "Connection: keep-alive"}));
    EXPECT_EQ(request_headers(Mode::Upload, "bekuldes")[1],
              "Content-Type: multipart/related; boundary=\"MIME_boundary\"");
    EXPECT_EQ(request_headers(Mode::Download, "csatolmany")[1], "Content-Type: text/xml; charset=utf-8");
}

class DorvatDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each process gets its own directory, keyed by pid, emptied before and after every test.
        dir_ = fs::temp_directory_path() / ("dorvat-dl-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

// Every split of the stream gives the same answer and the same files: the delimiter is found
// across pieces and NUL bytes are data like any other.
TEST_F(DorvatDownload, EverySplitGivesTheSameAnswerAndFiles) {
    const std::string d = "--uuid:abc";
    const std::string soap = "<env:Envelope><x>válasz</x></env:Envelope>";
    // These 17 bytes hold NULs and "--uuid:ab", the delimiter less its last byte. A partial match
    // must come out as data when the next byte breaks it, even across a piece boundary.
    const std::string one("A\0B\r\n--uuid:ab\r\n\0", 17); // a near-delimiter inside the data
    const std::string two = "second file";
    // The second part's Content-Id "sub/../../two.txt" must be stored as `T_two.txt`: only the
    // base name is used.
    const std::string stream = d + "\r\nContent-Type: text/xml\r\n\r\n" + soap + "\r\n" + d +
                               "\r\nContent-Type: application/octet-stream\r\nContent-Id: one.gz\r\n\r\n" +
                               one + "\r\n" + d + "\r\nContent-Id: sub/../../two.txt\r\nX-Other: 1\r\n\r\n" +
                               two + "\r\n" + d + "--\r\n";
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        // The files are removed before each split; otherwise the name-clash rule would store this
        // run's files as `-2` copies.
        fs::remove(dir_ / "T_one.gz");
        fs::remove(dir_ / "T_two.txt");
        ReceiveBuffer rb(Mode::Download, (dir_ / "T_").string());
        for (size_t at = 0; at < stream.size(); at += piece)
            rb.feed(stream.data() + at, std::min(piece, stream.size() - at));
        rb.finish();
        // The SOAP answer keeps the CRLF that precedes the next delimiter.
        ASSERT_EQ(rb.answer(), soap + "\r\n");
        ASSERT_EQ(read(dir_ / "T_one.gz"), one);
        ASSERT_EQ(read(dir_ / "T_two.txt"), two);
    }
    // Exactly two files remain after all the splits, so no split left a stray file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

// A plain answer is kept as it came. A part that cannot be stored (here a folder holds its name; a
// full disk alike) breaks the download instead of reporting a set with a file missing.
TEST_F(DorvatDownload, PlainAnswerAndAPartThatCannotBeStored) {
    // Without a leading delimiter, the input is treated as a plain answer and joined verbatim
    // across feeds.
    ReceiveBuffer plain(Mode::Download, (dir_ / "T_").string());
    plain.feed("<Fault>", 7);
    plain.feed("<kod>1</kod></Fault>", 20);
    plain.finish();
    EXPECT_EQ(plain.answer(), "<Fault><kod>1</kod></Fault>");

    // Opening `T_blocked` for writing fails because a directory holds that name. `feed` then
    // returns false, the buffer reports broken, and `discard_files` leaves no `T_kept` behind.
    fs::create_directories(dir_ / "T_blocked"); // a directory where the first file would go
    const std::string d = "--b";
    const std::string stream = d + "\r\nContent-Type: text/xml\r\n\r\n<a/>\r\n" + d +
                               "\r\nContent-Id: blocked\r\n\r\n" + "lost\r\n" + d +
                               "\r\nContent-Id: kept\r\n\r\nkept data\r\n" + d + "--\r\n";
    ReceiveBuffer rb(Mode::Download, (dir_ / "T_").string());
    EXPECT_FALSE(rb.feed(stream.data(), stream.size()));
    rb.finish();
    EXPECT_TRUE(rb.broken());
    rb.discard_files();
    EXPECT_FALSE(fs::exists(dir_ / "T_kept"));
}

// Header names in any case; two names that reduce to one file keep both files; a stream that ends
// inside a part or past the cap is refused and leaves nothing behind.
TEST_F(DorvatDownload, HeaderCaseNameClashesCutPartsAndTheCap) {
    const std::string d = "--b";
    // Header names match in any case and the Content-ID value is trimmed. "../hiba.REP" reduces to
    // the same name, so the second file gets "-2" before its extension.
    const std::string stream = d + "\r\nContent-Type: text/xml\r\n\r\n<a/>\r\n" + d +
                               "\r\ncontent-type: x\r\nCONTENT-ID:  hiba.REP\r\n\r\nfirst\r\n" + d +
                               "\r\nContent-ID: ../hiba.REP\r\n\r\nsecond\r\n" + d + "--\r\n";
    {
        ReceiveBuffer rb(Mode::Download, (dir_ / "T_").string());
        for (char c : stream)
            ASSERT_TRUE(rb.feed(&c, 1));
        rb.finish();
        EXPECT_FALSE(rb.broken());
        EXPECT_EQ(read(dir_ / "T_hiba.REP"), "first");
        EXPECT_EQ(read(dir_ / "T_hiba-2.REP"), "second");
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
        ReceiveBuffer rb(Mode::Download, (dir_ / "T_").string());
        // Feeding stops three bytes into "second", inside the last part before its delimiter. The
        // stream is broken, and `discard_files` also removes the completed first file, leaving the
        // directory empty.
        rb.feed(stream.data(), stream.find("second") + 3);
        rb.finish();
        EXPECT_TRUE(rb.broken());
        rb.discard_files();
        EXPECT_TRUE(fs::is_empty(dir_));
    }
    for (Mode mode : {Mode::Message, Mode::Download}) {
        // With a cap of 1000 bytes, in either mode, `feed` must refuse within the 100
        // kilobyte-sized pieces, and the kept answer never grows past the cap.
        ReceiveBuffer rb(mode, (dir_ / "T_").string(), 1000);
        std::string piece(1000, 'x');
        bool go_on = true;
        for (int k = 0; k < 100 && go_on; ++k)
            go_on = rb.feed(piece.data(), piece.size());
        EXPECT_FALSE(go_on);
        EXPECT_TRUE(rb.broken());
        EXPECT_LE(rb.answer().size(), 1000u);
    }
}

} // namespace
