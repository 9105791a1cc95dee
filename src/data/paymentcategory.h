#pragma once
// A payment category ("térítési kategória": "01", "7G", "0E" …) as the rules read it: its code,
// and whether it is the one of care under a foreign insurance of the European Union, which brings
// the E-form with it and is reported on its own.

#include <QString>

namespace zk {

class PaymentCategory {
  public:
    PaymentCategory() = default;
    // The category with exactly this code.
    explicit PaymentCategory(const QString& code) : m_code(code) {}
    // The category an entry or a longer stored value begins with ("0E-…" is "0E").
    static PaymentCategory of(const QString& text) { return PaymentCategory(text.left(2)); }

    const QString& code() const { return m_code; }
    bool isEu() const { return m_code == euCode(); }
    static QString euCode() { return QStringLiteral("0E"); }

  private:
    QString m_code;
};

} // namespace zk
