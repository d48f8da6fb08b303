/*
 * Shows one error box for an escaped exception, using a platform::Exception's message over what(),
 * and gives any other error a fixed text.
 */
#include "ui/errorbox.h"

#include "ui/application.h"
#include "ui/messagebox.h"

#include <QApplication>

namespace platform::ui {

void showErrorBox(const std::exception& e) {
    const auto* framework = dynamic_cast<const Exception*>(&e);
    const AnsiString message = framework ? framework->message() : AnsiString(e.what());
    messageBox(QApplication::activeWindow(), errorBoxText(message), applicationTitle(),
               MessageIcon::Error);
}

void showUnknownErrorBox() {
    showErrorBox(Exception("Unknown exception"));
}

} // namespace platform::ui
