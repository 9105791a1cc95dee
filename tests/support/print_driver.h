#pragma once
// Answers the print options dialog with a file of the given format (or the preview, or cancels)
// and closes the preview, counting what it saw; the text of a PDF through pdftotext.

#include "app/guiactions.h"
#include "printing/printframe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>

namespace zk::test {

struct PrintDriver {
    QString file;
    print::FileFormat format = print::FileFormat::Pdf;
    bool cancel = false;
    bool preview = false;
    int options = 0, previews = 0, previewPages = 0;
    PrintDriver() {
        gui::setDialogDriver([this](QDialog* d) -> int {
            if (auto* o = qobject_cast<print::TdtFormSetup*>(d)) {
                ++options;
                if (cancel) return QDialog::Rejected;
                if (preview) {
                    o->rbPreview->setChecked(true);
                } else {
                    o->rbFile->setChecked(true);
                    o->editFileName->setText(file);
                    o->cmbFormat->setCurrentIndex(o->cmbFormat->findData(int(format)));
                }
                o->btnOKClick();
                return o->result();
            }
            if (auto* p = qobject_cast<print::TMyPreview*>(d)) {
                ++previews;
                previewPages = p->pageCount();
                return QDialog::Accepted;
            }
            return QDialog::Rejected;
        });
    }
    ~PrintDriver() { gui::setDialogDriver({}); }
    PrintDriver(const PrintDriver&) = delete;
    PrintDriver& operator=(const PrintDriver&) = delete;
};

inline QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace zk::test
