#pragma once
// The patient register's list and the look-ups of its address and citizenship fields.
// The list reads what orders, filters and colours it (identifier, name, deleted flag, user) from an
// index, in Hungarian name order, so that a register of 100,000 patients opens at once; the other
// columns the grid shows are read a block of rows at a time when a row is first asked for, and a
// patient's full row when it becomes current.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zk {

struct PatientListRow {
    qlonglong id = 0; // Azonosito
    QString taj, nev, szuldatum, irszam, varos, utca, telefonszam, allampolg, user;
    bool torolve = false;
    bool complete = true; // false while the columns besides id, nev, torolve and user are unread
};

// The statement of the list: sharing mode "1" shows only the current user's patients (bound as
// :mvUser); a ticked "hide deleted" box leaves deleted patients out. Ordered by name (COLLATE HU).
QString patientListSql(const QString& sharingMode, bool hideDeleted);

class PatientList {
  public:
    // Reads the list for the current user and sharing mode of the application state.
    void load(Database& db, bool hideDeleted);
    void load(Database& db, const QString& sharingMode, const QString& currentUser, bool hideDeleted);

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The row with every column; the first request reads the columns of a block of rows around it.
    const PatientListRow& row(int i) const {
        if (!m_rows[i].complete) complete(i);
        return m_rows[i];
    }
    int indexOfId(qlonglong id) const; // -1 when the list does not hold it

    // "Keresés: TAJ": a trimmed text of exactly nine characters finds the patient with that
    // identifier; any other length finds nothing (-1).
    int findTaj(const QString& text) const;
    // "Keresés: Név": the first row, from position from on, whose name begins with the text,
    // ignoring case. A longer text never matches earlier than a shorter one it extends, so a
    // search that follows typing can start at the previous hit.
    int findNamePrefix(const QString& text, int from = 0) const;

    // Keeps the list current after one patient changed, without reading the whole list again:
    // put() places the row by name (replacing the row of the same patient), remove() drops it.
    int put(const PatientListRow& row);
    void remove(qlonglong id);
    // One patient's list columns; false when there is no such patient.
    static bool readRow(Database& db, qlonglong id, PatientListRow* out);

  private:
    bool before(const QString& a, const QString& b) const;
    void complete(int i) const;

    Database* m_db = nullptr; // what load() read, for the columns read later
    mutable QVector<PatientListRow> m_rows;
    mutable bool m_fetching = false; // complete() waits for the database
    QVector<QString> m_folded;       // names case-folded once for the prefix search
    QVector<char16_t> m_first; // first unit of each folded name ('\0' for none): the search's quick skip
};

// Roman-numeral district before Budapest street names: post codes 1010-1239 give "I. " …
// "XXIII. " from their second and third digits; anything else gives "".
QString districtPrefix(const QString& irszam);

// A patient's address as printed: "post code town, street" of the parts that are given, so that a
// missing town leaves no stray comma ("9021, Árpád út").
QString postalAddress(const QString& irszam, const QString& varos, const QString& utca);

// Post codes, towns, streets and countries for the address and citizenship fields. The small
// tables are read once per window; streets per post code.
class AddressBook {
  public:
    void load(Database& db);

    // Distinct towns in name order ("SELECT DISTINCT Telepules FROM irsz2 ORDER By Telepules").
    const QStringList& towns() const { return m_towns; }
    struct PostCode {
        QString irszam, telepules;
    };
    // First post code row whose town begins with the text (ignoring case), in town order; false
    // when none.
    bool findTown(const QString& prefix, PostCode* out) const;
    // First post code row whose code begins with the text, in code order.
    bool findPostCode(const QString& prefix, PostCode* out) const;
    // The (first) post code of a town, "" when the town is unknown.
    QString postCodeOfTown(const QString& town) const;

    // Streets of a post code ("SELECT Utcak.irszam, Utcak.utca FROM Utcak WHERE Utcak.irszam=…").
    static QStringList streets(Database& db, const QString& irszam);
    // Index in streets of the first one beginning with the district prefix of the post code and
    // the text, ignoring case; -1 when none.
    static int findStreet(const QStringList& streets, const QString& irszam, const QString& text);

    struct Country {
        QString kod, orszag;
    };
    const QVector<Country>& countries() const { return m_countries; } // by name
    // Country of an exact code (ignoring case), -1 when none; index into countries().
    int countryOfCode(const QString& kod) const;
    // First country whose name begins with the text, ignoring case; -1 when none.
    int countryOfName(const QString& prefix) const;

  private:
    QVector<PostCode> m_byTown, m_byCode;
    QStringList m_towns;
    QVector<Country> m_countries;
};

} // namespace zk
