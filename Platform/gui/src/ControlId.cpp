#include "platform/gui/ControlId.h"

#include <QString>
#include <QWidget>

namespace platform::gui {

void SetDlgCtrlID(QWidget* control, int id) {
  if (control) control->setObjectName(QString::number(id));
}

int GetDlgCtrlID(const QWidget* control) {
  if (!control) return 0;
  bool ok = false;
  const int id = control->objectName().toInt(&ok);
  return ok ? id : 0;
}

QWidget* GetDlgItem(const QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  return dialog->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

}  // namespace platform::gui
