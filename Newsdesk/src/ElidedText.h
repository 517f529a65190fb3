#pragma once
// Texts cut to a box the way the tip draws them: word-wrapped lines that fit,
// the last one ending in "…" when text is left over (DT_WORDBREAK |
// DT_WORD_ELLIPSIS), and single lines cut at a word boundary.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

QStringList WrapAndElide(const QString& text, const QFont& font, int width, int height);

// `text` when it fits `width`; otherwise the words that fit followed by "…",
// cut where a line may break (between words, or between ideographs), never
// inside a word. A first word that alone is wider than the line is the only
// one cut inside.
QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width);
