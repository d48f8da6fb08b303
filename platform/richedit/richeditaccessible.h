#pragma once
// What assistive tools meet of a rich-edit box: the logical text, with
// positions as the box counts them, and edits at those positions where the
// box is editable.

class QAccessibleInterface;

namespace platform {

class RichEdit;

QAccessibleInterface* richEditAccessible(RichEdit* edit);

} // namespace platform
