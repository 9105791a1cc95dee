#pragma once
// What a check found, handed back instead of shown: the window shows the errors and warnings,
// asks the questions and, where a question stopped the work, calls again with the answers.

#include <QMap>
#include <QString>
#include <QVector>

namespace zk {

struct Finding {
    enum class Kind { Error, Warning, Info, Question };
    Kind kind = Kind::Error;
    QString field; // the record's field it names (the table's spelling); "" for the whole record
    QString text;
    QString caption;
    QString question;       // a question's key: its answer comes back under it
    bool defaultNo = false; // a question whose default answer is No

    static Finding error(const QString& text, const QString& caption, const QString& field = {}) {
        return {Kind::Error, field, text, caption, {}, false};
    }
    static Finding warning(const QString& text, const QString& caption) {
        return {Kind::Warning, {}, text, caption, {}, false};
    }
    static Finding info(const QString& text, const QString& caption) {
        return {Kind::Info, {}, text, caption, {}, false};
    }
    static Finding ask(const QString& key, const QString& text, const QString& caption,
                       bool defaultNo = false, const QString& field = {}) {
        return {Kind::Question, field, text, caption, key, defaultNo};
    }
};

// Answers to questions by their keys: true for Yes.
using Answers = QMap<QString, bool>;

struct Verdict {
    QVector<Finding> findings;

    bool hasError() const {
        for (const Finding& f : findings)
            if (f.kind == Finding::Kind::Error) return true;
        return false;
    }
    // The first error, null when there is none.
    const Finding* firstError() const {
        for (const Finding& f : findings)
            if (f.kind == Finding::Kind::Error) return &f;
        return nullptr;
    }
    // The first question still waiting for its answer, null when there is none.
    const Finding* openQuestion() const {
        for (const Finding& f : findings)
            if (f.kind == Finding::Kind::Question) return &f;
        return nullptr;
    }
    bool isEmpty() const { return findings.isEmpty(); }
    Verdict& operator<<(const Finding& f) {
        findings << f;
        return *this;
    }
};

} // namespace zk
