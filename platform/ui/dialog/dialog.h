#pragma once
// A modal dialog run the way dialog resources ran: controls placed in dialog
// units of the dialog font, data exchange between members and controls
// (control notifications ignored while it runs), the system-menu command
// path, Esc and the close box ending the dialog with IDCANCEL, F1 asking
// for the dialog's help topic.

#include "ui/dialog/dataexchange.h"
#include "ui/dialog/dialogunits.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QMenu;

namespace platform::ui {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr unsigned kHelpContextBase = 0x20000;

// System-menu commands (values of the system's SC_ codes).
namespace SysCommand {
constexpr unsigned Size = 0xF000;
constexpr unsigned Move = 0xF010;
constexpr unsigned Minimize = 0xF020;
constexpr unsigned Maximize = 0xF030;
constexpr unsigned Close = 0xF060;
constexpr unsigned Restore = 0xF120;
} // namespace SysCommand

class Dialog;
// Receives F1 of every dialog; the application answers it.
using HelpHandler = std::function<void(Dialog& dialog)>;
void setHelpHandler(HelpHandler handler);

class Dialog : public QDialog {
    Q_OBJECT
public:
    Dialog(int templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    int templateId() const { return m_templateId; }
    unsigned helpContextId() const {
        return kHelpContextBase + static_cast<unsigned>(m_templateId);
    }

    // Runs the dialog modally: onInitDialog, then the nested loop. Returns
    // the code given to endDialog (IDCANCEL for Esc and the close box).
    int doModal();
    // Modeless, as Create: onInitDialog, then shown; the caller's loop runs it.
    void create();
    void endDialog(int result);

    // false: members into controls; true: controls into members with the
    // checks, returning whether every field passed.
    bool updateData(bool saveAndValidate = true);
    bool exchanging() const { return m_exchanging; }
    // The field at which the last reading stopped; null when it passed.
    QWidget* failedField() const { return m_failedField; }

    // The stand-in for the window manager's system menu: Alt+Space, which a
    // desktop's window manager may keep for its own menu, or a right click on
    // the dialog's free area.
    QMenu* systemMenu() const { return m_systemMenu; }
    void openSystemMenu();
    void openSystemMenu(const QPoint& globalPos);
    void appendSystemMenuSeparator();
    void appendSystemMenuItem(unsigned command, const AnsiString& text);

    void setDialogFont(const QFont& font);
    DialogBaseUnits baseUnits() const { return m_units; }
    // Sets the dialog's client size from a template size in dialog units.
    void setTemplateSize(int width, int height);
    // Puts the window at a template position in dialog units, on the screen
    // for a dialog without owner; it is then not centred when it shows.
    void setTemplatePosition(int x, int y);
    void placeControl(QWidget* control, int x, int y, int width, int height);

    // Connects a control's notification; it is ignored while an exchange runs.
    template <class Sender, class Signal, class Handler>
    void notify(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, [this, handler] {
            if (!m_exchanging)
                handler();
        });
    }

protected:
    virtual void doDataExchange(DataExchange& dx);
    // The base writes the members into the controls; true puts the focus on
    // the first tab stop.
    virtual bool onInitDialog();
    virtual void onSysCommand(unsigned command, long lParam);
    void defaultSysCommand(unsigned command);
    virtual void onOK();
    virtual void onCancel();

    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void initDialog();
    void refreshSystemMenu();

    int m_templateId;
    bool m_exchanging = false;
    QPointer<QWidget> m_failedField;
    bool m_initialised = false;
    DialogBaseUnits m_units;
    QMenu* m_systemMenu;
};

} // namespace platform::ui
