#pragma once
// The e-report window: login to the fund's e-report service, the cash desks, the due reports and
// the submissions ten at a time. The upload window and the details window open from its lists.

#include "app/guiactions.h"
#include "ereport/session.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zk {

// How the window was opened (the int argument of names::kEjel).
enum EjelOpenedFrom { ejelMenu = 0, ejelPerformance = 1, ejelInternational = 2 };

class TfrmEjel : public QDialog {
    Q_OBJECT
  public:
    // reports: what the report windows of this login hand each other (none: the window keeps its own).
    explicit TfrmEjel(QWidget* parent = nullptr, int openedFrom = ejelMenu,
                      gui::ReportSession* reports = nullptr);
    gui::ReportSession& reports() { return *m_reports; }

    void cmbIntezetChange();         // institution chosen
    void btnLoginClick();            // "Bejelentkezés"
    void selectKassza(int position); // cash-desk list and switches: 0 FOG, 1 NEK/N99, 2 OVU
    void listDueReports();           // also "Jelentések újbóli lekérdezése"
    void listSubmissions();
    void btnNextClick();                            // "Következő 10 beküldés"
    void btnPrevClick();                            // "Előző 10 beküldés"
    void setStateFilter(const QString& statuszKod); // empty: no filter
    void openUpload(int index);                     // due report at this position of the cash desk
    void openDetails(int id);                       // submission with this id

    void log(const QString& line);
    void logBanner(); // the not-logged-in banner

    QTabWidget* PageControl1;
    QComboBox* cmbIntezet;
    QLineEdit *edFelhasznalo, *edJelszo;
    QPushButton* btnLogin;
    QLabel *lblDllVerzio, *lblZelkorVerzio;
    QPlainTextEdit* Memo1;
    QComboBox* cmbKassza;
    QPushButton *btnFOG, *btnNEK, *btnOVU;
    QLabel* lblJelentesek;
    QListWidget *lstJelentesek, *lstBekuldesek;
    QCheckBox* chkElavult;
    QPushButton *btnFrissit, *btnElozo, *btnKovetkezo;
    QLabel* imgErvenyesit;
    QPushButton *btnBezar, *btnSugo;

  protected:
    void done(int r) override;

  private:
    bool requireSession(); // writes the banner when there is none
    void fillInstitutions();
    void refreshAfterChild();

    int m_openedFrom;
    gui::ReportSession m_ownReports;
    gui::ReportSession* m_reports;
    QString m_filter;
};

namespace ereport {
// The icons of the lists: report kinds 1-3 and submission states 1-12.
QIcon kindIcon(int position);
QIcon stateIcon(int position);
// A line of 62 of one character.
QString rule(QChar c = u'-');
// The main window's mail watcher: started (and run once at once) or stopped.
void startMailWatch(QWidget* from);
void stopMailWatch();
bool mailWatchRunning();
} // namespace ereport

void registerEreportWindows();

} // namespace zk
