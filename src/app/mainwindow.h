#pragma once
// The main window: menu tree, status bar, timers, the start-up checks of the first activation,
// opening the database (Nyit), the rights states (menuJogok) and leaving the program.

#include "app/guiactions.h"

#include <QHash>
#include <QMainWindow>
#include <QVector>

class QAction;
class QDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace zk {

class TfrmFo : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmFo(const QStringList& args = {}, QWidget* parent = nullptr);
    ~TfrmFo() override;

    // Start-up checks; run once, on the first activation.
    void FormActivate();
    // Opens the database for the current user; false when it stays closed.
    bool Nyit();
    void menuJogok(int state);
    void ExitProgram();
    // Reopens exclusively before the report, correction and merge windows; false on failure.
    bool exclusiveReopen();
    void Krb(int page);
    void loginAction();
    void openCaseWindow();
    void openReportWindow(const QString& name);
    // False (and the user told what to record first) while a non-admin user has no surgery, doctor
    // or institution yet.
    bool setupComplete();
    void showDbPathDialog();
    void showAbout();
    void showUserDocumentation();
    void executeSqlConsole();
    // Progress group of the structure upgrade and the code-table refresh.
    void setStructureProgress(int percent, bool visible);

    // Named items: menu actions by component name ("mnuLogin", "B1" …).
    QAction* item(const QString& name) const { return m_items.value(name); }
    QLabel* statusPanel(int i) const { return m_panels.value(i); }
    int rightsState() const { return m_state; }
    bool exited() const { return m_exited; }

    QTimer *Timer1, *Timer2, *timer_minido, *timer_mail, *timer_eletut;
    QLabel *Image2, *Image3;
    QGroupBox* grpstru;
    QProgressBar* pbarstru;
    QProgressBar* colortrack;
    QPlainTextEdit* Memo1;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void buildMenu();
    void buildStatusBar();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
    void connectionTick();
    void setUserPanel();

    QHash<QString, QAction*> m_items;
    QVector<QAction*> m_top; // positions 0-6 of menuJogok
    QVector<QLabel*> m_panels;
    QStringList m_args;
    gui::ReportSession m_reports; // what the report windows hand each other, kept for the login
    int m_state = 1;
    bool m_exited = false;
};

// The main window of the running program (null before it exists).
TfrmFo* mainWindow();
// The new-version notice in the corner of the screen: it closes by itself after 10 seconds (timer
// "tmrAlert") or with its button, and its closing hides Image3.
QDialog* showUpdateAlert(TfrmFo* fo, const QString& text);

} // namespace zk
