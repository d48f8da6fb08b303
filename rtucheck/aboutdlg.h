#pragma once
// Dialog 100, the about box: the program's icon, its version and a notice.

#include "ui/dialog/dialog.h"

namespace rtucheck {

constexpr int IDD_ABOUTBOX = 100;

class CAboutDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* owner = nullptr);
    ~CAboutDlg() override;

protected:
    void doDataExchange(platform::ui::DataExchange& dx) override;
};

} // namespace rtucheck
