/*
 * Turns a patient record and a typed prescription into marks for the pre-printed form. loadHeader
 * reads the patient row and formats the header fields, and diagnosisEntries builds the diagnosis
 * choice list. categoryAt and notSubstitutableAt map points on the form picture to the category
 * row and the substitution box. layout then places the header digits one per 4 mm box, adds the
 * category and substitution crosses, and splits the body into runs of one style, all shifted right
 * by the clamped indentation.
 */
#include "printing/prescription.h"

#include "data/paymentcategory.h"
#include "patients/masterdata.h"
#include "patients/patientstore.h"

namespace zk::recept {

const QVector<Category>& categories() {
    // Static local, built on the first call and shared by every caller. Its order is the order of
    // the category row, so Form::category and the result of categoryAt both index this list.
    static const QVector<Category> list{
        {QStringLiteral("Általános"), 45, 59, 47, 17},
        {QStringLiteral("egyedi"), 95, 108, 97, 30},
        {QStringLiteral("HM"), 144, 157, 141, 43},
        {QStringLiteral("Köz-gyógy"), 194, 207, 190, 59},
        {QStringLiteral("Üzemi baleset"), 243, 256, 240, 72},
        {QStringLiteral("EÜ. rend."), 292, 306, 288, 86},
        {QStringLiteral("EÜ. tér. köt."), 342, 354, 338, 99},
        {QStringLiteral("Teljes ár"), 390, 403, 386, 113},
    };
    return list;
}

int categoryAt(int x, int y) {
    // Points outside the row never hit, whatever their x. Spot bounds are inclusive, so x 45 and x
    // 59 both give index 0.
    if (y < kSpotTop || y > kSpotBottom) return -1;
    const auto& list = categories();
    // The first match wins. Points in the gaps between spots, such as x 60 to 94, fall through to
    // -1.
    for (int i = 0; i < list.size(); ++i)
        if (x >= list[i].spotLeft && x <= list[i].spotRight) return i;
    return -1;
}

bool notSubstitutableAt(int x, int y) {
    // Inclusive rectangle test against the fixed substitution box on the picture.
    return x >= kSubstLeft && x <= kSubstRight && y >= kSubstTop && y <= kSubstBottom;
}

QString dateDigits(const QString& dotted) {
    // Reads fixed positions 0-3, 5-6 and 8-9 of the "yyyy.MM.dd." form and drops the dots. A
    // string laid out differently gives misplaced digits, because mid past the end yields nothing.
    return dotted.mid(0, 4) + dotted.mid(5, 2) + dotted.mid(8, 2);
}

bool foreignCategory(const QString& paymentCategory) {
    return PaymentCategory::of(paymentCategory).isEu();
}

QString enyField(const QString& citizenship, const QString& formTypeEntry) {
    // Citizenship is trimmed and padded to at least three characters, then at most five characters
    // of the entry follow: "HU" and "E112X9" give "HU E112X".
    return citizenship.trimmed().leftJustified(3, QLatin1Char(' ')) + formTypeEntry.left(5);
}

QString euField(const QString& citizenship, const QString& insuranceId) {
    // Same padding, then a space and the whole insurance id: "HU" and "123" give "HU  123", with
    // two spaces.
    return citizenship.trimmed().leftJustified(3, QLatin1Char(' ')) + QLatin1Char(' ') + insuranceId;
}

Header loadHeader(qlonglong patientId, const QString& paymentCategory, const QString& formTypeEntry,
                  const QDate& today) {
    Header h;
    // The date is set before the lookup, so an unknown patient still gets a header with today's
    // date and every other field empty.
    h.date = today.toString(QStringLiteral("yyyy.MM.dd."));
    const Query q = PatientStore().row(patientId);
    if (q.isEmpty()) return h;
    h.name = q.text(0, QStringLiteral("Nev"));
    QStringList address;
    // Postcode, city and street are each trimmed, and empty parts are skipped so no double spaces
    // appear between the rest.
    for (const char* f : {"irszam", "varos", "utca"}) {
        const QString part = q.text(0, QString::fromLatin1(f)).trimmed();
        if (!part.isEmpty()) address << part;
    }
    h.address = address.join(QLatin1Char(' '));
    h.taj = q.text(0, QStringLiteral("TAJ"));
    h.birthDigits = dateDigits(q.text(0, QStringLiteral("szuldatum")));
    // Both foreign-insurance fields stay empty unless the payment category counts as an EU one.
    // They combine the record's citizenship with the case's form-type entry and the record's
    // insurance id.
    if (foreignCategory(paymentCategory)) {
        const QString citizenship = q.text(0, QStringLiteral("allampolg"));
        h.eny = enyField(citizenship, formTypeEntry);
        h.eu = euField(citizenship, q.text(0, QStringLiteral("bizt_azon")));
    }
    return h;
}

QStringList diagnosisEntries() {
    // The no-selection entry is always first, so index 0 of the list means no diagnosis; the rows
    // follow in the query's order.
    QStringList out{kNoDiagnosis};
    const Query q = md::MasterStore().liveDiagnosisCodes();
    for (int r = 0; r < q.size(); ++r)
        out << q.text(r, QStringLiteral("Kod")) + QLatin1Char(' ') + q.text(r, QStringLiteral("Nev"));
    return out;
}

namespace {

// Marks of the pre-printed form, in millimetres from the paper's edges before the indentation.
constexpr double kDigitBox = 4;
constexpr double kCrossBox = 4.9;
constexpr double kPrintCrossY = 79.5;
constexpr double kCrossSize = 18;
// Body geometry: the first line sits at 100 mm, runs start at column 9 mm, each carriage return
// moves 6 mm down, and each tab adds 6 mm of gap.
constexpr double kBodyTop = 100, kBodyColumn = 9, kLineStep = 6, kTabStep = 6;

// Collects the marks and shifts every x by the indentation; y is never shifted.
struct Marks {
    QVector<Mark> out;
    double indent = 0;
    // Left-aligned text in the Mark's default font, with its top left corner at (indent + x, y).
    void text(double y, double x, const QString& s) {
        Mark m;
        m.x = indent + x;
        m.y = y;
        m.text = s;
        out << m;
    }
    // Text centred in a w x h box. Note the argument order: height, width, y, x.
    void centred(double h, double w, double y, double x, const QString& s, double size) {
        Mark m;
        m.x = indent + x;
        m.y = y;
        m.w = w;
        m.h = h;
        m.centred = true;
        m.text = s;
        m.size = size;
        out << m;
    }
    // One centred 10 pt character per 4 mm box: eight digits at x 81.5 fill boxes from 81.5 to
    // 113.5 mm before the indentation.
    void digits(double y, double x, const QString& s) {
        for (int i = 0; i < s.size(); ++i)
            centred(kDigitBox, kDigitBox, y, x + i * kDigitBox, s.mid(i, 1), 10);
    }
};

} // namespace

QVector<Mark> layout(const Form& form) {
    Marks m;
    // A value of 200 prints as 150 and -5 as 0.
    m.indent = qBound(0, form.indent, kMaxIndent);
    const Header& h = form.header;
    // With noHeader the patient fields and the diagnosis are skipped, but the crosses and the body
    // still print.
    if (!form.noHeader) {
        m.text(42.5, 8, h.name);
        m.text(47.5, 8, h.address);
        m.digits(42.5, 81.5, h.birthDigits);
        m.digits(53, 81.5, h.eny);
        m.digits(61.5, 37, h.eu);
        m.digits(71, 6.5, h.taj);
        // An empty diagnosis prints nothing; otherwise at most its first five characters fill the
        // boxes.
        if (!form.diagnosis.isEmpty()) m.digits(71, 44, form.diagnosis.left(5));
        // Removes the dots from a copy of the stored "yyyy.MM.dd." date, leaving eight digits for
        // eight boxes.
        m.digits(71, 65, QString(h.date).remove(QLatin1Char('.')));
    }
    const auto& cats = categories();
    // An out-of-range category, such as -1 from categoryAt, prints no cross instead of indexing
    // out of bounds.
    if (form.category >= 0 && form.category < cats.size())
        m.centred(kCrossBox, kCrossBox, kPrintCrossY, cats[form.category].printX, QStringLiteral("X"),
                  kCrossSize);
    if (form.notSubstitutable) m.centred(kCrossBox, kCrossBox, 70, 105, QStringLiteral("X"), kCrossSize);

    // Body: each line from column 9, every run of characters of one style printed as one text,
    // the next run where the previous one ends; a tab leaves 6 mm. A carriage return starts the
    // next line 6 mm lower, a line feed is ignored.
    double y = kBodyTop;
    bool lineStart = true; // no text printed on the line yet: the position is known here
    double gap = 0;        // millimetres of tabs before the next run
    QString run;
    const BodyChar* style = nullptr;
    auto flush = [&] {
        if (run.isEmpty()) return;
        // The first run on a line gets an absolute x: the column plus any leading tabs, plus the
        // indentation. A later run keeps only its tab gap, because a chained x is relative to the
        // previous text's end. text() has already added the indentation, so the gap overwrites it
        // to avoid indenting twice.
        m.text(y, lineStart ? kBodyColumn + gap : gap, run);
        Mark& last = m.out.last();
        if (!lineStart) {
            last.chained = true;
            last.x = gap;
        }
        last.family = style->family;
        last.size = style->size;
        last.bold = style->bold;
        last.italic = style->italic;
        last.underline = style->underline;
        run.clear();
        // After any run the line is no longer at its start, and the tab gap is used up.
        lineStart = false;
        gap = 0;
    };
    for (const BodyChar& c : form.body) {
        // Line feeds are dropped, so a CR LF pair advances exactly one line.
        if (c.ch == QLatin1Char('\n')) continue;
        // Prints the pending run, then moves down one step. An empty line still advances, so two
        // carriage returns in a row leave a 6 mm blank line.
        if (c.ch == QLatin1Char('\r')) {
            flush();
            y += kLineStep;
            lineStart = true;
            gap = 0;
            continue;
        }
        // Tabs accumulate: two tabs before the first run give a 12 mm gap, which puts that run at
        // x 21 before the indentation.
        if (c.ch == QLatin1Char('\t')) {
            flush();
            gap += kTabStep;
            continue;
        }
        // A change in any style attribute ends the run. style is always set while run is
        // non-empty, so the comparison with the previous character is well defined.
        if (!run.isEmpty() && (c.family != style->family || c.size != style->size || c.bold != style->bold ||
                               c.italic != style->italic || c.underline != style->underline))
            flush();
        style = &c;
        run += c.ch;
    }
    // Prints the last run when the body does not end with a carriage return.
    flush();
    return m.out;
}

} // namespace zk::recept
