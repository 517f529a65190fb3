#pragma once
// CAboutDlg: the about box (template 100): the program icon, the product
// name with its version, a notice line and an OK button.

#include <QDialog>

class CAboutDlg : public QDialog {
 public:
  enum { IDD = 100 };
  explicit CAboutDlg(QWidget* parent = nullptr);
  int DoModal() { return exec(); }
};
