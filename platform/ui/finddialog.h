#pragma once
// The framework's modeless find dialog: a search text, whole word, match case
// and a direction (down preselected). "查找下一个" runs OnFind, inside guard();
// the dialog stays open beside its owner until the user closes it, and its
// text lives on after that.

#include "text/ansi.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform::ui {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* owner = nullptr);

    // Shows the dialog (modeless) and gives it the focus.
    void execute();

    AnsiString findText() const;
    void setFindText(const AnsiString& text);
    bool down() const;
    bool matchCase() const;
    bool wholeWord() const;

    // As the "查找下一个" button: runs OnFind.
    void findNext();

    std::function<void()> OnFind;

private:
    QLineEdit* m_text;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_next;
};

} // namespace platform::ui
