#pragma once
// Control ids as the design numbers them. Each control of a dialog carries
// its id as its objectName ("1000"), so code and tests find it the way
// GetDlgItem finds a Windows control: among the dialog's direct children.

class QWidget;

namespace platform::gui {

void SetDlgCtrlID(QWidget* control, int id);
// 0 for a widget without an id.
int GetDlgCtrlID(const QWidget* control);
// The direct child of `dialog` with that id, or null.
QWidget* GetDlgItem(const QWidget* dialog, int id);

template <class Control>
Control* GetDlgItemAs(const QWidget* dialog, int id) {
  return dynamic_cast<Control*>(GetDlgItem(dialog, id));
}

}  // namespace platform::gui
