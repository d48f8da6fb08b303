// What the rich-edit tests share: the box placed and bounded as portlook's
// receive view, and ways to compare what two boxes show.
#pragma once

#include "portlook/console.h"
#include "richedit/fastpaths.h"
#include "richedit/richedit.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"
#include "tests/ui/realinput.h"
#include "ui/application.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace richedit_test {

using platform::ansi;
using platform::RichEdit;

// Bounded as portlook's receive view is.
inline void boundAsTheView(RichEdit& v) {
    v.setBound(portlook::kReceiveViewCharacters, portlook::kReceiveViewParagraphs);
}

// Where and how portlook's receive view stands in its window, bounded or not.
inline void showLikeTheView(RichEdit& v) {
    v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v.resize(225, 341);
    v.show();
}

inline void showAsTheView(RichEdit& v) {
    boundAsTheView(v);
    showLikeTheView(v);
}

inline QImage shown(RichEdit& v) {
    return v.viewport()->grab().toImage();
}

// Where two pictures of the same size first differ, by row: "" for none.
inline std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "sizes differ";
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        int from = -1;
        int to = -1;
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) {
                from = from < 0 ? col : from;
                to = col;
            }
        if (from >= 0)
            return "row " + std::to_string(row) + " differs from x " + std::to_string(from) +
                   " to " + std::to_string(to);
    }
    return {};
}

// Rows as the view shows them, over all its paragraphs.
inline std::vector<std::string> visualRows(RichEdit& v) {
    std::vector<std::string> rows;
    for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next()) {
        v.document()->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine l = b.layout()->lineAt(i);
            rows.push_back(b.text().mid(l.textStart(), l.textLength()).toStdString());
        }
    }
    return rows;
}

inline int visualLines(RichEdit& v) {
    return static_cast<int>(visualRows(v).size());
}

struct View : ::testing::Test {
    View() { showAsTheView(view); }
    RichEdit view;
    QTemporaryDir dir;
};

} // namespace richedit_test
