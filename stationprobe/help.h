#pragma once
// The help window Form1: a fixed usage text, built anew for every showing.

#include "ui/form.h"

class QFrame;
class QPlainTextEdit;

namespace stationprobe {

class TForm1 : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner);

    static constexpr int kLineCount = 16;

private:
    QFrame* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};

} // namespace stationprobe
