#pragma once
// The faces the windows were designed with ("宋体", "新細明體", "MS Sans Serif",
// "Times New Roman", ...) and the Debian faces that stand in for them, best
// first: each the closest in metrics (widths and heights of the design face),
// so a caption fits its control as it did. A Latin design face is followed
// by the Song face the system drew its Chinese in. The one table: framesFont
// picks from it, the substitutions installed at start let a font named by
// its design face anywhere (a loaded rich text, say) resolve the same way,
// and a saved rich text names the design face its text is in (designFace).

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform::fonts {

// The font as the system's own controls draw with it: Latin and Chinese text
// unkerned and without ligatures; scripts that need shaping are still
// shaped. Laying such text out skips HarfBuzz, which text that changes every
// frame would otherwise pay for each time.
inline QFont unshaped(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// The stand-ins of a design face that are installed here, best first; empty
// when none is.
QStringList installedStandIns(const QString& designFace);

// Installs the substitutions of every design face; called once at start.
void installFontSubstitutions();

// The design face that a font of installed stand-ins (as framesFont makes
// them) stands in for: the first face of the entry whose stand-ins here are
// the font's families (an entry's faces share them: "SimSun" gives "宋体").
// The font's own family for any other font.
QString designFace(const QFont& font);

} // namespace platform::fonts
