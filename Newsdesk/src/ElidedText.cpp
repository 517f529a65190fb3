#include "ElidedText.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>

QStringList WrapAndElide(const QString& text, const QFont& font, int width, int height) {
  QStringList lines;
  if (width <= 0 || height <= 0 || text.isEmpty()) return lines;
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.lineSpacing();
  const int fitting = height / lineHeight;
  if (fitting <= 0) return lines;

  // No box shows more characters than this (each is at least a pixel wide),
  // so a megabyte of text costs no more than a screenful.
  QString shown = text.left(qsizetype(fitting + 1) * (width + 1));
  shown.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);

  QTextLayout layout(shown, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const int start = line.textStart();
    if (lines.size() == fitting - 1) {
      // The last line that fits takes the rest of the text, elided.
      QString rest = shown.mid(start);
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      lines << ElideAtWord(rest.trimmed(), metrics, width);
      break;
    }
    lines << shown.mid(start, line.textLength()).remove(QChar::LineSeparator).trimmed();
  }
  layout.endLayout();
  return lines;
}

QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width) {
  if (width <= 0) return QString();
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  const int room = width - metrics.horizontalAdvance(ellipsis);
  qsizetype fits = 0;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  // Widths grow with the prefix: the first break that no longer fits ends
  // the search, so a long text costs only the part that shows.
  for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
    QString words = text.left(at);
    while (!words.isEmpty() && words.back().isSpace()) words.chop(1);
    if (metrics.horizontalAdvance(words) > room) break;
    if (!words.isEmpty()) fits = words.size();
  }
  if (fits > 0) return text.left(fits) + ellipsis;
  return metrics.elidedText(text, Qt::ElideRight, width);
}
