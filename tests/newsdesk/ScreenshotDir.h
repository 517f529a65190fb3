#pragma once
// Where the widget tests leave their screenshots for a person to look at.

#include <QDir>
#include <QString>
#include <QWidget>

inline void SaveShot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(SHIPDESK_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
