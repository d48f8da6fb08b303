/*
 * Builds the find dialog's controls on a grid and wires them. The search text enables the
 * find-next button only while it is non-empty, the button calls findNext, and cancel closes the
 * dialog. The getters read the controls directly, so they return what is shown at the time of the
 * call.
 */
#include "ui/finddialog.h"

#include "ui/errorbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace platform::ui {

namespace {
// Converts with an explicit length, since a string_view need not end in a null character.
QString t(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
} // namespace

FindDialog::FindDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(t("查找"));
    setModal(false);
    auto* label = new QLabel(t("查找内容(&N):"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName("findText");
    label->setBuddy(m_text);
    m_wholeWord = new QCheckBox(t("全字匹配(&W)"), this);
    m_wholeWord->setObjectName("wholeWord");
    m_matchCase = new QCheckBox(t("区分大小写(&C)"), this);
    m_matchCase->setObjectName("matchCase");
    auto* direction = new QGroupBox(t("方向"), this);
    m_up = new QRadioButton(t("向上(&U)"), direction);
    m_down = new QRadioButton(t("向下(&D)"), direction);
    // Both radio buttons sit in the same group box, so checking one unchecks the other.
    m_down->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    m_next = new QPushButton(t("查找下一个(&F)"), this);
    m_next->setObjectName("findNext");
    m_next->setDefault(true);
    // Starts disabled because the text is empty; setFindText fires textChanged, which turns the
    // button on.
    m_next->setEnabled(false);
    auto* cancel = new QPushButton(t("取消"), this);
    cancel->setObjectName("cancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 2);
    grid->addWidget(m_next, 0, 3);
    grid->addWidget(m_wholeWord, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(m_matchCase, 2, 0, 1, 2);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& s) { m_next->setEnabled(!s.isEmpty()); });
    connect(m_next, &QPushButton::clicked, this, [this] { findNext(); });
    // Closing only hides the dialog here, so the text is still there for the next execute().
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void FindDialog::execute() {
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    // With the old text selected, typing a new search replaces it at once.
    m_text->selectAll();
}

AnsiString FindDialog::findText() const {
    return fromQString(m_text->text());
}

void FindDialog::setFindText(const AnsiString& text) {
    m_text->setText(toQString(text));
}

bool FindDialog::down() const {
    return m_down->isChecked();
}

bool FindDialog::matchCase() const {
    return m_matchCase->isChecked();
}

bool FindDialog::wholeWord() const {
    return m_wholeWord->isChecked();
}

void FindDialog::findNext() {
    // Does nothing when OnFind is unset; an error thrown by it ends in an error box and does not
    // reach the event loop.
    if (OnFind)
        guard(OnFind);
}

} // namespace platform::ui
