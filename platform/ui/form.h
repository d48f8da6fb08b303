#pragma once
// Base of the tools' main and secondary windows, with the framework's events
// in the framework's order:
//   onCreate  once, from createForm() at the end of the subclass constructor;
//   onResize  right after onCreate, then after every change of size;
//   onShow    before each display (hidden -> shown);
//   onClose   when the user or the program closes the window.
// Every event handler runs inside guard(): an exception shows the default
// error box and the window goes on. An exception in onClose abandons the
// close.
//
// A Form is always a window of its own, also when it has a parent (its
// owner); a Free close deletes it later.

#include "text/ansi.h"

#include <QRect>
#include <QWidget>

class QEventLoop;
class QTimer;

namespace platform::ui {

class Form : public QWidget {
    Q_OBJECT
public:
    enum class CloseAction { None, Hide, Free, Minimize };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    void setCaption(const AnsiString& c);
    AnsiString caption() const { return m_caption; }

    void setClientSize(int w, int h);

    // Outer (frame) rectangle in screen pixels, as the tools store it. On the
    // offscreen platform, and without a window manager, there is no frame:
    // outer == client then. Before a window is first shown its frame is asked
    // of the window manager, so the window comes up with exactly the outer
    // rectangle set; where the manager does not tell, it is set again once
    // the frame is known. Stored values of any size are safe: the size is
    // kept within what a window can have.
    void setOuterBounds(int left, int top, int width, int height);
    // The rectangle setOuterBounds() takes these values for: places and
    // sizes kept within what a window can have, so no sum overflows.
    static QRect boundedOuter(int left, int top, int width, int height);
    QRect outerBounds() const;
    void setOuterLeft(int left);
    void setOuterTop(int top);
    void setOuterWidth(int width);
    void setOuterHeight(int height);
    // When the outer rectangle does not lie on a screen's free area, the
    // window is brought onto it, cut to its size, once it has its size: when
    // first shown. Shown already, at once.
    void keepOnScreen();
    // The outer rectangle of the window in its normal state: outerBounds()
    // while it is neither maximized nor minimized, else the rectangle it
    // had (or was given) in that state and comes back to.
    QRect normalOuterBounds() const;

    // Shows the window modal: every other window of the program is disabled
    // until it closes (hidden or freed); then they are enabled again and this
    // returns. Timers and port triggers keep arriving meanwhile.
    void showModal();

    void setVisible(bool visible) override;

protected:
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onClose(CloseAction& action) { (void)action; }
    virtual void onResize() {}

    // Runs onCreate, then onResize. Call it at the end of the subclass
    // constructor, once the controls exist.
    void createForm();

    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void notifyResize();
    void applyPendingOuter();
    void askFrameBeforeShow();
    void moveOntoScreen();
    void noteNormalOuter();
    bool inNormalState() const;
    QMargins frameMargins() const;

    AnsiString m_caption;
    QSize m_notifiedSize{-1, -1};
    QRect m_pendingOuter;
    QRect m_normalOuter;
    QMargins m_toldFrame; // as the window manager told it before the first show
    bool m_frameAsked = false;
    bool m_keepOnScreen = false;
    QTimer* m_noteNormal = nullptr;
    bool m_created = false;
    QEventLoop* m_modalLoop = nullptr;
};

} // namespace platform::ui
