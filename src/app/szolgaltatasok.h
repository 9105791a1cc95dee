#pragma once
// "Szolgáltatások" (menu "Beállítások", administrator only): every setting of the outside services
// grouped by service, each group with its connection test. A typed value is checked before anything
// is stored or sent; an empty field stands for the default shown in it.

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zk {

class TfrmSzolgaltatasok : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSzolgaltatasok(QWidget* parent = nullptr);

    // The field of a setting (objectName "ed<section>_<key>"); nullptr when there is none.
    QLineEdit* field(const QString& section, const QString& key) const;
    QPushButton* testButton(const QString& groupId) const;
    QLabel* resultLabel(const QString& groupId) const;

    // "Kapcsolat teszt" of one group with the values as typed; the result goes into its label.
    void testGroup(const QString& groupId);
    // "Mentés": every value checked first; true when all were stored.
    bool save();

  private:
    QString typedValue(const QString& section, const QString& key) const;
    bool checkFields(const QString& groupId); // all groups when groupId is empty

    QHash<QString, QLineEdit*> m_fields; // "section/key", lower case
    QHash<QString, QPushButton*> m_tests;
    QHash<QString, QLabel*> m_results;
};

// The window's opener, registered under names::kServices.
void registerServicesWindow();

} // namespace zk
