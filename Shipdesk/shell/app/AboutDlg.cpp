#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "OptionCtrl.h"
#include "Resources.h"
#include "StringTable.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/QtText.h"

namespace {
constexpr int IDC_ABOUT_TITLE = 1001;
constexpr int IDC_ABOUT_NOTICE = 1002;
constexpr int IDOK = 1;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("关于"));
  auto* icon = new QLabel(this);
  icon->setPixmap(LoadIcon(IDR_MAINFRAME).pixmap(32, 32));
  const QString version = platform::gui::AnsiToQString(COptionCtrl::GetOptionData().GetLocalVersion());
  auto* title = new QLabel(QString::fromUtf8(kProductTitle) + QString::fromUtf8(" ") + version + QString::fromUtf8(" 版"), this);
  auto* notice = new QLabel(QString::fromUtf8("版权所有 (C) 2026"), this);
  platform::gui::SetDlgCtrlID(title, IDC_ABOUT_TITLE);
  platform::gui::SetDlgCtrlID(notice, IDC_ABOUT_NOTICE);
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  platform::gui::SetDlgCtrlID(ok, IDOK);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(title, 0, 1);
  layout->addWidget(notice, 1, 1);
  layout->addWidget(ok, 0, 2, Qt::AlignTop);
  setFixedSize(sizeHint());
}
