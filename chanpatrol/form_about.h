#pragma once
// The about window: logo, product line, credit line and version; sizeable,
// closed with its title-bar button.

#include "ui/form.h"

#include <QPixmap>

class QLabel;

namespace chanpatrol {

class Tabout : public platform::ui::Form {
    Q_OBJECT
public:
    explicit Tabout(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
};

// The logo, 225 x 89, drawn at run time.
QPixmap aboutLogo();

} // namespace chanpatrol
