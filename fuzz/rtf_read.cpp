// The RTF reader on any bytes, as the send area loads a file: into a shown
// rich-edit box of the send area's size and font, straight and through a
// file. A file that is not RTF loads as plain code-page text, each line end
// one break.

#include "sendarea.h"
#include "support.h"

#include "richedit/richedit.h"
#include "richedit/rtf.h"
#include "text/ansi.h"
#include "ui/application.h"

#include <QFile>
#include <QTextDocument>

namespace {

// CR LF and a lone CR are one break each, as a lone LF is.
QString withLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::RichEdit& edit = fuzz::sendArea();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    platform::rtf::read(bytes, *edit.document());
    FUZZ_CHECK(!platform::rtf::continuesPrevious(edit.document()->begin()));
    const QString read = edit.logicalText();

    const QString path = fuzz::scratchPath(QStringLiteral("loaded"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    edit.loadFromFile(path);
    FUZZ_CHECK(!platform::rtf::continuesPrevious(edit.document()->begin()));
    if (platform::rtf::isRtf(bytes))
        FUZZ_CHECK(edit.logicalText() == read);
    else
        FUZZ_CHECK(edit.logicalText() ==
                   withLineFeeds(platform::toQString(std::string_view(bytes.constData(), size))));
    return 0;
}
