#pragma once
// Reads back what a test needs of an .xlsx workbook: the sheet names, the title, and per cell its
// text or number and whether its format is bold, italic or text ("@"); per column its width.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zk::test {

class Xlsx {
  public:
    struct Cell {
        QString value;
        QString type; // "s" shared string, "" number, "str"/"inlineStr" text
        int style = 0;
    };
    struct Xf {
        bool bold = false, italic = false, text = false;
    };
    class Sheet {
      public:
        QString text(const QString& ref) const;
        double number(const QString& ref) const;
        bool bold(const QString& ref) const { return xf(ref).bold; }
        bool italic(const QString& ref) const { return xf(ref).italic; }
        bool textFormat(const QString& ref) const { return xf(ref).text; }
        int lastRow() const { return m_lastRow; }
        double width(const QString& column) const; // 0 when the column keeps the default width

      private:
        friend class Xlsx;
        Xf xf(const QString& ref) const;
        const Xlsx* m_book = nullptr;
        QHash<QString, Cell> m_cells;
        QHash<int, double> m_widths; // 1-based column number
        int m_lastRow = 0;
    };

    explicit Xlsx(const QString& path);
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }
    QString title() const { return m_title; }
    Sheet sheet(int n) const; // 1-based, in the workbook's order

  private:
    QByteArray member(const QString& name) const;
    QString m_path, m_error, m_title;
    QStringList m_sheetNames, m_strings;
    QVector<Xf> m_xfs;
};

} // namespace zk::test
