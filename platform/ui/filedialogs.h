#pragma once
// The framework's open and save dialogs. A filter is written as the framework
// wrote it: "description|pattern|description|pattern". A name typed without
// an extension gets the default extension. Tests answer the dialogs through
// setFileDialogHandler instead of a real dialog.

#include "text/ansi.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

struct FileDialogRequest {
    bool save = false;
    AnsiString title;
    AnsiString defaultExt;
    AnsiString filter;
    int filterIndex = 1; // from 1, as the framework counts
};

// Returns the path the user "typed", or nullopt for Cancel.
using FileDialogHandler = std::function<std::optional<QString>(const FileDialogRequest&)>;
void setFileDialogHandler(FileDialogHandler handler); // empty: real dialogs

class FileDialog {
public:
    explicit FileDialog(bool save, QWidget* owner = nullptr) : m_owner(owner) {
        m_request.save = save;
    }

    void setTitle(const AnsiString& title) { m_request.title = title; }
    void setDefaultExt(const AnsiString& ext) { m_request.defaultExt = ext; }
    void setFilter(const AnsiString& filter) { m_request.filter = filter; }
    void setFilterIndex(int index) { m_request.filterIndex = index; }
    const FileDialogRequest& request() const { return m_request; }

    // Modal; true when the user confirmed. An open dialog accepts a name
    // that does not exist; a save dialog replaces a file without asking.
    bool execute();
    QString fileName() const { return m_fileName; }

private:
    QWidget* m_owner;
    FileDialogRequest m_request;
    QString m_fileName;
};

class OpenDialog : public FileDialog {
public:
    explicit OpenDialog(QWidget* owner = nullptr) : FileDialog(false, owner) {}
};

class SaveDialog : public FileDialog {
public:
    explicit SaveDialog(QWidget* owner = nullptr) : FileDialog(true, owner) {}
};

} // namespace platform::ui
