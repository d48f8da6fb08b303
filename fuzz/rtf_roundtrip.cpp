// The RTF round trip: what the reader made of any bytes, written and read
// back, is the same text in the same looks, and writing it again gives the
// same bytes.

#include "sendarea.h"
#include "support.h"

#include "richedit/richedit.h"
#include "richedit/rtf.h"
#include "text/ansi.h"
#include "ui/application.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::RichEdit& edit = fuzz::sendArea();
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
