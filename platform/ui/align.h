#pragma once
// The framework's alignment of controls to the sides of their parent. Aligned
// children are laid out in the order they were aligned, side by side: first
// every Top one (the first aligned nearest the top edge), then every Bottom
// one (a StatusBar always nearest the bottom edge, then the others in order),
// then Left and Right in the height that remains, and the Client one fills
// the rest. A Top or Bottom control keeps its height, a Left or Right one its
// width. Hidden controls take no room. The parent's contentsRect() is the
// room (a Panel's bevels and border inset it).

class QWidget;

namespace platform::ui {

enum class Align { None, Top, Bottom, Left, Right, Client };

void setAlign(QWidget* w, Align align);
Align alignOf(const QWidget* w);
// Lays out the aligned children of `parent` again, and theirs in turn.
void realign(QWidget* parent);

} // namespace platform::ui
