// The RTF round trip: what the reader made of any bytes, written and read
// back, is the same text in the same looks, and writing it again gives the
// same bytes.

#include "support.h"

#include "richedit/richedit.h"
#include "richedit/rtf.h"
#include "text/ansi.h"
#include "ui/application.h"

#include <QTextDocument>

namespace {

platform::RichEdit& sendArea() {
    static platform::RichEdit* edit = [] {
        fuzz::ensureApplication();
        auto* e = new platform::RichEdit;
        e->setFont(platform::ui::framesFont(platform::ansi("宋体"), 12));
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->resize(421, 86);
        e->show();
        return e;
    }();
    return *edit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::RichEdit& edit = sendArea();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    platform::rtf::read(bytes, *edit.document());
    const QString text = edit.logicalText();
    const QByteArray written = platform::rtf::write(*edit.document());
    FUZZ_CHECK(platform::rtf::isRtf(written));

    platform::rtf::read(written, *edit.document());
    FUZZ_CHECK(edit.logicalText() == text);
    FUZZ_CHECK(platform::rtf::write(*edit.document()) == written);
    return 0;
}
