/*
 * Answers an open or save request through the installed handler, or else through a QFileDialog.
 * Either way the chosen path gets the default extension when it has no suffix. The request's
 * pipe-separated filter becomes Qt name filters, and its index, counted from 1, picks one of them.
 */
#include "ui/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform::ui {

namespace {

// The handler lives in a function-local static, so it exists before the first call; an empty
// std::function means real dialogs.
FileDialogHandler& handler() {
    static FileDialogHandler h;
    return h;
}

// "*.txt|*.txt|*.*|*.*" -> "*.txt (*.txt)", "*.* (*)"
QStringList qtFilters(const AnsiString& filter) {
    const QStringList parts = toQString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are read two at a time, so a trailing description without a pattern is dropped:
    // "Text|*.txt|All" gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

} // namespace

void setFileDialogHandler(FileDialogHandler h) {
    handler() = std::move(h);
}

bool FileDialog::execute() {
    std::optional<QString> chosen;
    if (handler()) {
        chosen = handler()(m_request);
    } else {
        QFileDialog dialog(m_owner, toQString(m_request.title));
        dialog.setAcceptMode(m_request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = qtFilters(m_request.filter);
        dialog.setNameFilters(filters);
        // An index outside 1..count selects no filter and leaves the dialog's own choice.
        if (m_request.filterIndex >= 1 && m_request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[m_request.filterIndex - 1]);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen || chosen->isEmpty())
        return false;
    QString path = *chosen;
    // A name ending in a dot is kept without an extension: "notes." stays as it is, while "notes"
    // with defaultExt "txt" becomes "notes.txt".
    if (!m_request.defaultExt.empty() && QFileInfo(path).suffix().isEmpty() &&
        !path.endsWith(QLatin1Char('.')))
        path += QLatin1Char('.') + toQString(m_request.defaultExt);
    m_fileName = path;
    return true;
}

} // namespace platform::ui
