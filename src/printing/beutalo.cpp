/*
 * Builds the referral print dialog from the case window's context. The diagnosis box is prefilled
 * from the context, and A4 is chosen by default. Print gathers the patient data and both texts
 * into a referral input, reads the report data from it, and runs the report for the chosen paper
 * size. A successful print closes the dialog as accepted.
 */
#include "printing/beutalo.h"

#include "app/names.h"
#include "data/ui.h"
#include "printing/printframe.h"
#include "printing/recept.h"
#include "printing/referral.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zk {

TfrmBeutalo::TfrmBeutalo(const gui::CaseContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("TfrmBeutalo"));
    setWindowTitle(QStringLiteral("Beutaló nyomtatás paraméterek"));

    auto* grpLap = new QGroupBox(QStringLiteral("Lapméret:"), this);
    grpLap->setObjectName(QStringLiteral("grpLapmeret"));
    rbA4 = new QRadioButton(QStringLiteral("A4"), grpLap);
    rbA4->setObjectName(QStringLiteral("rbA4"));
    rbA5 = new QRadioButton(QStringLiteral("A5"), grpLap);
    rbA5->setObjectName(QStringLiteral("rbA5"));
    rbA4->setChecked(true);
    auto* lapLayout = new QHBoxLayout(grpLap);
    lapLayout->addWidget(rbA4);
    lapLayout->addWidget(rbA5);
    lapLayout->addStretch();

    memKorisme = new QPlainTextEdit(context.diagnosisText, this);
    memKorisme->setObjectName(QStringLiteral("memKorisme"));
    // With this, Tab moves to the next field instead of being typed into the text.
    memKorisme->setTabChangesFocus(true);
    memSzoveg = new QPlainTextEdit(this);
    memSzoveg->setObjectName(QStringLiteral("memSzoveg"));
    memSzoveg->setTabChangesFocus(true);
    auto* lblKorisme = new QLabel(QStringLiteral("&Kórisme:"), this);
    // The "&" makes Alt+K jump to the diagnosis box; the same holds for Alt+S and the free text.
    lblKorisme->setBuddy(memKorisme);
    auto* lblSzoveg = new QLabel(QStringLiteral("&Szabad szöveg:"), this);
    lblSzoveg->setBuddy(memSzoveg);

    btnNyomtatas = new QPushButton(QStringLiteral("Nyomtatás"), this);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnNyomtatas->setDefault(true);
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"), this);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmBeutalo::btnNyomtatasClick);
    connect(btnMegsem, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNyomtatas);
    buttons->addWidget(btnMegsem);
    auto* main = new QVBoxLayout(this);
    main->addWidget(grpLap);
    main->addWidget(lblKorisme);
    // Stretch factors 1 and 2 give the free text twice as much of any extra height as the
    // diagnosis.
    main->addWidget(memKorisme, 1);
    main->addWidget(lblSzoveg);
    main->addWidget(memSzoveg, 2);
    main->addLayout(buttons);
    resize(520, 420);
    memKorisme->setFocus();
}

void TfrmBeutalo::btnNyomtatasClick() {
    referral::Input in;
    in.patientId = m_context.patientId;
    in.name = m_context.patientName;
    in.birthDate = m_context.birthDate;
    in.taj = m_context.taj;
    in.institution = m_context.surgeryCode;
    in.logNumber = m_context.logNumber;
    in.diagnosis = memKorisme->toPlainText();
    in.text = memSzoveg->toPlainText();
    try {
        const Query data = referral::row(in);
        // rbA5 checked chooses the A5 layout; otherwise A4 is used.
        const referral::Layout l = referral::layoutFor(rbA5->isChecked());
        // When RunReport reports no success, the dialog stays open with its texts, so the user can
        // try again or cancel.
        if (print::RunReport(l.projectFile, QString(), QVariant(), l.project, data, this)) accept();
    } catch (const DbError& e) {
        // A database error while reading the referral data is shown with the caption "Adatbázis
        // hiba!". The dialog stays open.
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
    }
}

// The prints the case window opens: referral and prescription.
void registerCasePrintWindows() {
    gui::registerWindow(names::kBeutalo, [](QWidget* parent, const gui::OpenArgs& args) {
        // With no case context, an empty default context is used. The dialog is local to the
        // lambda, so it exists only while this call runs.
        TfrmBeutalo w(args.caseContext.value_or(gui::CaseContext()), parent);
        gui::execDialog(&w);
    });
    registerPrescriptionWindows();
}

} // namespace zk
