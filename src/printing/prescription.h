#pragma once
// The prescription form: what the window shows of the patient, the reimbursement categories with
// their spots on the form picture, and the marks printed on the pre-printed form in millimetres
// from the paper's top left corner. The painting itself (printer, PDF) lives in receptdraw.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zk::recept {

// Reimbursement categories in the form's order; index 0 ("Általános") is the default.
struct Category {
    QString name;
    int spotLeft, spotRight; // hot spot on the picture (pixels, inclusive)
    int crossX;              // where the picture shows the cross
    double printX;           // left edge of the printed box, before the indentation
};
const QVector<Category>& categories();
constexpr int kSpotTop = 265, kSpotBottom = 283; // the category row on the picture
constexpr int kCrossY = 265;
constexpr int kSubstLeft = 362, kSubstRight = 380, kSubstTop = 231, kSubstBottom = 249;
// The category under a picture point, or -1.
int categoryAt(int x, int y);
bool notSubstitutableAt(int x, int y);

// The patient's fields as the window shows them.
struct Header {
    QString name, address, taj, date, birthDigits, eny, eu;
};
// "yyyy.mm.dd." -> "yyyymmdd" (characters 1-4, 6-7, 9-10).
QString dateDigits(const QString& dotted);
// Foreign-insurance boxes, filled only for categories beginning with "0E".
bool foreignCategory(const QString& paymentCategory);
QString enyField(const QString& citizenship, const QString& formTypeEntry);
QString euField(const QString& citizenship, const QString& insuranceId);
// Reads the patient record; the ENY/EU boxes follow the case's category and form-type entry.
Header loadHeader(qlonglong patientId, const QString& paymentCategory, const QString& formTypeEntry,
                  const QDate& today);

inline const QString kNoDiagnosis = QStringLiteral("Nincs kiválasztva");
// "Nincs kiválasztva", then every diagnosis not deleted as Kod + " " + Nev, by code.
QStringList diagnosisEntries();

// One character of the body with the font it has in the text. '\r' ends a line, '\t' is a tab.
struct BodyChar {
    QChar ch;
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false, italic = false, underline = false;
};

// What is printed.
struct Form {
    Header header;
    bool noHeader = false; // "Recept fejléc nélkül": only the marks and the body
    QString diagnosis;     // the chosen entry, empty for none
    int category = 0;      // index into categories()
    bool notSubstitutable = false;
    int indent = 0; // mm, 0-150
    QVector<BodyChar> body;
};

// One thing to print: a text whose top left corner is at (x, y), or, when centred, a text centred
// in the w x h box whose top left corner is at (x, y). Millimetres. A chained text (a run of the
// body after another run or a tab on its line) starts x millimetres after the end of the previous
// mark's text as the device measures it, so that words print whole, as typed, and never overlap.
struct Mark {
    double x = 0, y = 0, w = 0, h = 0;
    bool centred = false;
    bool chained = false;
    QString text;
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false, italic = false, underline = false;
};
QVector<Mark> layout(const Form& form);

constexpr int kMaxIndent = 150;

} // namespace zk::recept
