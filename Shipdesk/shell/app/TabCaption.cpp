#include "TabCaption.h"

#include <QFontMetrics>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

QString TabCaption(const QString& title, const QFontMetrics& metrics) {
  const int widest = metrics.horizontalAdvance(QChar(0x4E2D)) * kTabCaptionMaxCharacters;
  QString caption = metrics.elidedText(title, Qt::ElideRight, widest);
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

void SetTabCaption(QTabWidget* tabs, int index, const QString& title) {
  tabs->setTabText(index, TabCaption(title, tabs->tabBar()->fontMetrics()));
  // A page's title is text, never markup for the tooltip to render.
  tabs->setTabToolTip(index, title.isEmpty() ? QString() : Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal));
}
