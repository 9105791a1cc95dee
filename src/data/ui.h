#pragma once
// The program's user-facing services as core code sees them. The windows library installs the
// real dialogs; tests preset answers and read back what was shown, so whole flows run headless.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace zk {

// Message kinds and buttons of the program's message box.
enum MsgKind { mkWarning = 0, mkError = 1, mkInfo = 2, mkQuestion = 3 };
enum MsgButton { mbYes = 1, mbNo = 2, mbOk = 4, mbCancel = 8, mbRetry = 32 };
enum MsgResult { mrOk = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7 };

// The program's one message box: text, kind, buttons (bit set), caption, default button(s).
// Returns the pressed button's result code.
int MyMessage(const QString& text, int kind, int buttons, const QString& caption = QString(),
              int defaultButton = 0);

struct ShownMessage {
    QString text;
    int kind = 0;
    int buttons = 0;
    QString caption;
    int defaultButton = 0;
    int result = 0;
};

namespace ui {

struct Handlers {
    std::function<int(const ShownMessage&)> message; // shows the box, returns the result
    std::function<void(bool)> busy;                  // hourglass on/off
    std::function<bool()> capsLock;
    std::function<void()> alertSound;
    std::function<bool(const QString&)> openDocument;
    std::function<void(int)> showHelp;
    // File and folder choosers, input box: return false when cancelled.
    std::function<bool(const QString& caption, const QString& dir, const QString& filter, QString* out)>
        openFile;
    std::function<bool(const QString& caption, const QString& dir, const QString& filter, QString* out)>
        saveFile;
    std::function<bool(const QString& caption, const QString& dir, QString* out)> chooseFolder;
    std::function<bool(const QString& caption, const QString& prompt, QString* inout)> inputText;
    // The same with the typed characters hidden (passwords, passphrases).
    std::function<bool(const QString& caption, const QString& prompt, QString* out)> inputSecret;
    std::function<void(const QString& text)> desktopAlert; // a notice that closes by itself
};
Handlers& handlers();

// Scripted answers for tests. While a queue holds answers, the next call of that kind takes the
// first one instead of showing anything. Everything shown is recorded either way.
struct Script {
    QVector<int> messageAnswers; // results for MyMessage; an empty queue answers the default button
    QStringList fileAnswers;     // open/save file and folder choosers; "" means cancel
    QStringList inputAnswers;    // input box (the hidden one too); a null string means cancel
    QStringList inputPrompts;    // the prompt of every input box asked, in order
    QVector<ShownMessage> shown; // every message, in order
    QStringList documents;       // every document or address handed to OpenDocument
    int alertSounds = 0;
    QStringList alerts; // desktop alerts shown
    bool capsLock = false;
    bool scripted = false; // true: never show real dialogs
    void reset() { *this = Script(); }
};
Script& script();
void startScript(); // scripted mode with empty queues

void setBusy(bool on);
class BusyCursor {
  public:
    BusyCursor() { setBusy(true); }
    ~BusyCursor() { setBusy(false); }
};

bool openFile(const QString& caption, const QString& dir, const QString& filter, QString* out);
bool saveFile(const QString& caption, const QString& dir, const QString& filter, QString* out);
bool chooseFolder(const QString& caption, const QString& dir, QString* out);
bool inputText(const QString& caption, const QString& prompt, QString* inout);
bool inputSecret(const QString& caption, const QString& prompt, QString* out);
void desktopAlert(const QString& text);

} // namespace ui
} // namespace zk
