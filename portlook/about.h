#pragma once
// The about window: logo, product line, credit line and version; closed with
// its title-bar button, centred on the screen each time it shows.

#include "ui/form.h"

class QLabel;

namespace portlook {

class TAboutBox : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label2;

protected:
    void onShow() override;
};

} // namespace portlook
