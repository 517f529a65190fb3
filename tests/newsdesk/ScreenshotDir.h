#pragma once
// Where the widget tests leave their screenshots for a person to look at.

#include <QString>
#include <QWidget>

#include "Screenshots.h"

inline void SaveShot(QWidget& widget, const QString& name) {
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(widget, QStringLiteral("news-") + name));
}
