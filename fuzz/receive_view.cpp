// The receive view fed random events through the console's receive display
// routines, in every display mode (raw or hexadecimal, line by line or one
// running line, display stopped), among clears, repaints, scrolls, changes
// of width and passes of the event loop. After every event the view's text
// is the received text, each line end one break: all of it while the bound
// cannot have dropped any, else the newest part of what it held and the
// event.

#include "support.h"

#include "portlook/console.h"
#include "richedit/richedit.h"
#include "text/ansi.h"
#include "ui/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using platform::RichEdit;

// The window's receive view and decoded view where portlook has them.
struct Window {
    QWidget form;
    RichEdit* view = new RichEdit(&form);
    RichEdit* values = new RichEdit(&form);
    QCheckBox* stopShow = new QCheckBox(&form);
    QCheckBox* lineByLine = new QCheckBox(&form);
    portlook::ConsoleCounters counters;
    portlook::Console console{controls(), {}, counters};

    Window() {
        form.setFont(platform::ui::framesFont(platform::ansi("宋体"), 12));
        form.resize(670, 490);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setGeometry(152, 8, 225, 341);
        values->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        values->setGeometry(384, 8, 281, 341);
        form.show();
    }
    portlook::ConsoleControls controls() {
        portlook::ConsoleControls c;
        c.receiveView = view;
        c.valueView = values;
        c.stopShow = stopShow;
        c.lineByLine = lineByLine;
        return c;
    }
};

QString withLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The lead byte a text ends with when no trail byte follows it, or -1.
int loneLeadAtEnd(std::string_view bytes) {
    std::size_t last = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += platform::charSizeAt(bytes, i))
        last = i;
    if (last + 1 != bytes.size())
        return -1;
    const auto b = static_cast<unsigned char>(bytes[last]);
    return b >= 0x81 && b <= 0xFE ? b : -1;
}

// What the view must show: lines as Lines.Add and appends to the last line
// make them. A break at the very end opens no line: an append joins the
// line before it. A lead byte that ended the append before joins the next
// append's bytes.
struct Expected {
    QString text;
    int lead = -1;

    void clear() {
        text.clear();
        lead = -1;
    }
    void addLine(std::string_view bytes) {
        const QString line = withLineFeeds(platform::toQString(bytes));
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += line;
        lead = -1;
    }
    void appendToLastLine(std::string_view bytes) {
        if (bytes.empty())
            return;
        std::string joined(bytes);
        qsizetype at = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
        if (lead >= 0) {
            joined.insert(joined.begin(), static_cast<char>(lead));
            if (at > 0 && text[at - 1] == QChar(QChar::ReplacementCharacter))
                text.remove(--at, 1);
        }
        text.insert(at, withLineFeeds(platform::toQString(joined)));
        lead = loneLeadAtEnd(joined);
    }
};

// A text for the log: control characters and all beyond ASCII escaped.
std::string printable(const QString& text) {
    std::string out;
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += "\\n\n";
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('\\')) {
            out += static_cast<char>(c.unicode());
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04X", c.unicode());
            out += code;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    auto window = std::make_unique<Window>();
    RichEdit& view = *window->view;

    // The receive view's own bound (a bounded box lays out only what it
    // shows), none (as the send area), or a small one that drops text.
    int boundCharacters = portlook::kReceiveViewCharacters;
    int boundParagraphs = portlook::kReceiveViewParagraphs;
    switch (input.byte() % 4) {
    case 2:
        boundCharacters = boundParagraphs = 0;
        break;
    case 3:
        boundCharacters = 64 + 16 * input.byte();
        boundParagraphs = 4 + input.byte();
        break;
    default:
        break;
    }
    view.setBound(boundCharacters, boundParagraphs);

    Expected expected;
    bool hex = false;
    int waits = 0;
    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        if (op < 160) {
            const std::string bytes = input.take(1 + op % 64 + (op >= 128 ? input.byte() * 8 : 0));
            const std::string text = fuzz::receivedText(bytes, hex);
            window->console.diff(text);
            if (!window->stopShow->isChecked()) {
                if (window->lineByLine->isChecked())
                    expected.addLine(text);
                else
                    expected.appendToLastLine(text);
            }
        } else {
            switch (op % 10) {
            case 0:
                hex = !hex;
                break;
            case 1:
                window->lineByLine->setChecked(!window->lineByLine->isChecked());
                break;
            case 2:
                window->stopShow->setChecked(!window->stopShow->isChecked());
                break;
            case 3:
                window->console.Btn_ClearViewClick();
                expected.clear();
                break;
            case 4:
                view.viewport()->grab();
                break;
            case 5:
                view.resize(40 + 2 * input.byte(), view.height());
                break;
            case 6: {
                QScrollBar* bar = view.verticalScrollBar();
                bar->setValue(bar->minimum() +
                              (bar->maximum() - bar->minimum()) * input.byte() / 255);
                break;
            }
            case 7:
                // The paint slot comes; a few times an input at most.
                if (waits++ < 2)
                    QThread::msleep(RichEdit::kPaintInterval + 1);
                QApplication::processEvents();
                break;
            default:
                QApplication::processEvents();
                break;
            }
        }
        const QString shown = view.logicalText();
        // A line break or an internal cut is one character of the document
        // and one paragraph more, and a cut follows a paragraph of more than
        // a hundred characters: the view holds at most twice the text's
        // characters and one more, and as many paragraphs.
        const qsizetype most = 2 * expected.text.size() + 1;
        const bool fits = (boundCharacters == 0 || most <= boundCharacters) &&
                          (boundParagraphs == 0 || most <= boundParagraphs);
        if (fits ? shown != expected.text : !expected.text.endsWith(shown)) {
            std::fprintf(stderr, "view shows (%lld):\n%s\nreceived (%lld):\n%s\n",
                         static_cast<long long>(shown.size()), printable(shown).c_str(),
                         static_cast<long long>(expected.text.size()),
                         printable(expected.text).c_str());
            FUZZ_CHECK(fits ? shown == expected.text : expected.text.endsWith(shown));
        }
        // What the bound dropped is gone: the next events go to the lines the
        // view holds (a break that ended the last line the bound took away
        // opens no line now).
        if (!fits)
            expected.text = shown;
    }
    return 0;
}
