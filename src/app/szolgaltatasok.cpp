/*
 * Builds the services dialog from services::catalogue(): one group box per service, with one line
 * edit per setting and a test button plus result label per group. The three hashes link widgets to
 * catalogue entries, so field, testGroup and save all work through them. checkFields runs before
 * every test and every save. The test sends typedValue results, so an empty field is tested with
 * its catalogue default. The admin check is done in registerServicesWindow, before the dialog is
 * built.
 */
#include "app/szolgaltatasok.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/background.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/services.h"
#include "data/ui.h"
#include "insurance/statuscheck.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zk {

namespace {

// Lower-cased so that lookups ignore the case of section and key.
QString fieldKey(const QString& section, const QString& key) {
    return (section + u'/' + key).toLower();
}

// The institution's proxy (Törzsadatok → Intézet adatok) is the one the services are reached through.
insurance::Credentials institutionProxy() {
    try {
        return insurance::talveCredentials();
    } catch (...) {
        return {}; // no database open: no proxy
    }
}

} // namespace

TfrmSzolgaltatasok::TfrmSzolgaltatasok(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSzolgaltatasok"));
    setWindowTitle(QStringLiteral("Szolgáltatások"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);

    // Read once here only for the proxy notes. testGroup reads the proxy again at each test.
    const insurance::Credentials proxy = institutionProxy();
    for (const services::Group& g : services::catalogue()) {
        auto* box = new QGroupBox(g.title, body);
        box->setObjectName(QStringLiteral("grp") + g.id);
        auto* form = new QFormLayout(box);
        for (const services::Setting& s : g.settings) {
            // The field starts with the stored value. The default appears only as the placeholder,
            // so an empty field stands for the default.
            auto* edit = new QLineEdit(IniRead(s.section, s.key).trimmed(), box);
            edit->setObjectName(QStringLiteral("ed%1_%2").arg(s.section, s.key));
            edit->setPlaceholderText(s.defaultValue);
            edit->setToolTip(QStringLiteral("[%1] %2: %3").arg(s.section, s.key, s.meaning));
            edit->setMinimumWidth(380);
            form->addRow(s.label, edit);
            // A later setting with the same section and key, in any case, would replace the
            // earlier entry.
            m_fields.insert(fieldKey(s.section, s.key), edit);
        }
        // POP3 groups only lose the proxy note. testGroup still copies the proxy into every
        // request.
        if (g.probe != ProbeKind::Pop3) {
            auto* note = new QLabel(proxy.proxyHost.isEmpty()
                                        ? QStringLiteral("nincs (Törzsadatok → Intézet adatok)")
                                        : proxy.proxyHost + QStringLiteral(" (Törzsadatok → Intézet adatok)"),
                                    box);
            note->setObjectName(QStringLiteral("lblProxy") + g.id);
            form->addRow(QStringLiteral("Proxy:"), note);
        }
        auto* row = new QHBoxLayout;
        auto* test = new QPushButton(QStringLiteral("Kapcsolat teszt"), box);
        test->setObjectName(QStringLiteral("btnTest") + g.id);
        auto* result = new QLabel(box);
        result->setObjectName(QStringLiteral("lblResult") + g.id);
        result->setWordWrap(true);
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(test, 0, Qt::AlignTop);
        row->addWidget(result, 1);
        form->addRow(row);
        m_tests.insert(g.id, test);
        m_results.insert(g.id, result);
        // Copied by value so the lambda keeps its own id after the loop variable is gone.
        const QString id = g.id;
        connect(test, &QPushButton::clicked, this, [this, id] { testGroup(id); });
        column->addWidget(box);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("Súgó"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(help);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(95); });
    buttons->addStretch(1);
    auto* saveBtn = new QPushButton(QStringLiteral("Mentés"), this);
    saveBtn->setObjectName(QStringLiteral("btnSave"));
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(saveBtn);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    // The dialog closes only when every value was checked and stored. On failure save has already
    // shown its message and the dialog stays open.
    connect(saveBtn, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 700);
}

QLineEdit* TfrmSzolgaltatasok::field(const QString& section, const QString& key) const {
    return m_fields.value(fieldKey(section, key));
}
QPushButton* TfrmSzolgaltatasok::testButton(const QString& groupId) const {
    return m_tests.value(groupId);
}
QLabel* TfrmSzolgaltatasok::resultLabel(const QString& groupId) const {
    return m_results.value(groupId);
}

// Falls back to the catalogue default when the field is empty or missing. The result is empty when
// the setting is not in the catalogue either.
QString TfrmSzolgaltatasok::typedValue(const QString& section, const QString& key) const {
    const QLineEdit* e = field(section, key);
    const QString v = e ? e->text().trimmed() : QString();
    if (!v.isEmpty()) return v;
    const services::Setting* s = services::find(section, key);
    return s ? s->defaultValue : QString();
}

// Walks the groups in catalogue order and stops at the first value services::check rejects. That
// field gets focus, the message is shown, and the reason also goes into the group's result label.
bool TfrmSzolgaltatasok::checkFields(const QString& groupId) {
    for (const services::Group& g : services::catalogue()) {
        if (!groupId.isEmpty() && g.id != groupId) continue;
        for (const services::Setting& s : g.settings) {
            QLineEdit* e = field(s.section, s.key);
            const QString why = services::check(s, e->text());
            if (why.isEmpty()) continue;
            e->setFocus();
            MyMessage(QStringLiteral("%1 – %2 %3").arg(g.title, s.label, why), mkWarning, mbOk,
                      QStringLiteral("Hibás beállítás"));
            if (m_results.contains(g.id)) m_results[g.id]->setText(QStringLiteral("%1 %2").arg(s.label, why));
            return false;
        }
    }
    return true;
}

// An unknown group id does nothing. Otherwise the typed values are checked, turned into probe
// requests, and given the institution's current proxy before they are sent.
void TfrmSzolgaltatasok::testGroup(const QString& groupId) {
    const services::Group* group = nullptr;
    for (const services::Group& g : services::catalogue())
        if (g.id == groupId) group = &g;
    if (!group) return;
    QLabel* out = m_results.value(groupId);
    // A value that could not be stored is not sent anywhere either (a plain http address included).
    if (!checkFields(groupId)) return;
    QList<ProbeRequest> requests = services::probeRequests(
        *group, [this](const QString& section, const QString& key) { return typedValue(section, key); });
    const insurance::Credentials proxy = institutionProxy();
    for (ProbeRequest& r : requests) {
        r.proxyHost = proxy.proxyHost;
        r.proxyUser = proxy.proxyUser;
        r.proxyPassword = proxy.proxyPassword;
    }
    out->setText(QStringLiteral("Kapcsolat ellenőrzése…"));
    m_tests[groupId]->setEnabled(false);
    // The lambda captures its own copy of the requests. With more than one request, each result
    // line is prefixed by its URL so the lines can be told apart.
    const QStringList lines = runInBackground([requests] {
        QStringList text;
        for (const ProbeRequest& r : requests) {
            const ProbeResult res = probeService(r);
            text << (requests.size() > 1 ? r.url + QStringLiteral(": ") : QString()) + res.text;
        }
        return text;
    });
    // The button stays disabled until the result lines are back, then the label shows either them
    // or the no-address text.
    m_tests[groupId]->setEnabled(true);
    out->setText(lines.isEmpty() ? QStringLiteral("Nincs megadott cím.") : lines.join(u'\n'));
}

// All groups are checked first, so nothing is written while any value is invalid. Only values that
// differ from the stored trimmed value are written. The first failed write stops the loop, and
// earlier writes stay stored.
bool TfrmSzolgaltatasok::save() {
    if (!checkFields(QString())) return false;
    for (const services::Group& g : services::catalogue())
        for (const services::Setting& s : g.settings) {
            const QString typed = field(s.section, s.key)->text().trimmed();
            if (typed == IniRead(s.section, s.key).trimmed()) continue;
            QString error;
            if (!IniWriteChecked(s.section, s.key, typed, &error)) {
                MyMessage(error, mkError, mbOk, QStringLiteral("Hiba a beállítások mentésekor"));
                return false;
            }
        }
    return true;
}

// The int argument is ignored. For any user other than admin only the warning is shown and no
// dialog is built.
void registerServicesWindow() {
    gui::registerWindow(names::kServices, [](QWidget* parent, int) {
        if (AppState::instance().currentUser != QLatin1String("admin")) {
            MyMessage(
                QStringLiteral("A szolgáltatások beállítását csak a rendszergazda (admin) módosíthatja."),
                mkWarning, mbOk);
            return;
        }
        TfrmSzolgaltatasok w(parent);
        gui::execDialog(&w);
    });
}

} // namespace zk
