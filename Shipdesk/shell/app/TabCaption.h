#pragma once
// What a tab shows for its page: the title cut to a bounded width, so a long
// address cannot take the whole bar from the other tabs, with every '&' shown
// as itself (a tab bar would take it for a mnemonic); the whole title is the
// tab's tooltip.

#include <QString>

class QTabWidget;
class QFontMetrics;

// As wide as this many Chinese characters of the bar's font.
inline constexpr int kTabCaptionMaxCharacters = 16;

// The caption text for `title` in `metrics`: elided at the right, '&' doubled.
QString TabCaption(const QString& title, const QFontMetrics& metrics);

// Shows `title` on the tab at `index`: the caption and, as plain text, the tooltip.
void SetTabCaption(QTabWidget* tabs, int index, const QString& title);
