#pragma once
// The box the RTF targets load into: shown, the size and font of portlook's
// send area, made once for the whole run.

#include "support.h"

#include "richedit/richedit.h"
#include "text/ansi.h"
#include "ui/application.h"

namespace fuzz {

inline platform::RichEdit& sendArea() {
    static platform::RichEdit* edit = [] {
        ensureApplication();
        auto* e = new platform::RichEdit;
        e->setFont(platform::ui::framesFont(platform::ansi("宋体"), 12));
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->resize(421, 86);
        e->show();
        return e;
    }();
    return *edit;
}

} // namespace fuzz
