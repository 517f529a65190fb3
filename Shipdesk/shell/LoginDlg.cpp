// The login dialog itself: template 312, the login and unlock modes, the
// update layout, painting, dragging and the OK flow. Its exchange with the
// services is in LoginExchange.cpp.
#include "LoginDlg.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "Fetchkit.h"
#include "LoginDlgTemplate.h"
#include "Resources.h"
#include "StringTable.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/QtText.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using namespace platform::gui;

// The update worker's ShowUpdateFailed, carried to the dialog's thread.
constexpr unsigned WM_SHOW_UPDATE_FAILED = WM_USER + 200;
// The single-instance mark's value (its name is the product title).
constexpr int kSingleInstanceMark = 0x1111;

constexpr char kUnlockCaption[] = "解锁";
constexpr char kEmployeeNumberLabel[] = "工号";
constexpr char kUpdating[] = "正在更新..";
constexpr char kEmptyAccount[] = "账号不能为空！";
constexpr char kEmptyPassword[] = "密码不能为空！";
constexpr const char* kUpdateFailed = kUpdateFailedText;  // shared with the check without a window
// The version question waits for the dialog's first paint, or this long
// after it was shown where nothing paints it.
constexpr int kVersionQuestionLatestMs = 100;
constexpr int kAccountRowLift = 20;  // pixels the account row moves up without a login-type row

WORD LowWord(WPARAM value) { return static_cast<WORD>(value & 0xFFFF); }

}  // namespace

CLoginDlg::CLoginDlg(BOOL bLogin, const CString& user, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_strUser(user),
      m_hIcon(LoadIcon(IDR_MAINFRAME)),
      m_bLogin(bLogin),
      m_editPassword(this),
      m_progress(this),
      m_comboLoginType(this),
      m_staticBanner(this) {
  setFont(DialogFont());
  const DialogBaseUnits base = GetDialogBaseUnits(font());
  setFixedSize(MapDialogSize(kLoginDialogUnits, base));
  CreateDialogItems(this, base, LoginDialogItems(),
                    {{IDC_EDIT_PASSWORD, &m_editPassword},
                     {IDC_PROGRESS_UPDATE, &m_progress},
                     {IDC_COMBO_LOGIN_TYPE, &m_comboLoginType},
                     {IDC_PICTURE_BANNER, &m_staticBanner}});
  m_editPassword.PreSubclassWindow();
  SetPictureBitmap(&m_staticBanner, LoadBitmap(IDB_LOGIN_BANNER));
  SetPictureBitmap(GetDlgItemAs<QLabel>(this, IDC_PICTURE_UNLOCK), WithTransparentKey(LoadBitmap(IDB_UNLOCK)));

  m_versionQuestion.setSingleShot(true);
  connect(&m_versionQuestion, &QTimer::timeout, this, [this] { AskForNewVersion(); });
  connect(GetDlgItemAs<QPushButton>(this, IDOK), &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(GetDlgItemAs<QPushButton>(this, IDCANCEL), &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

CLoginDlg::~CLoginDlg() {
  for (LOGIN_TYPE_INFO* type : m_vecLoginTypes) delete type;
  m_vecLoginTypes.clear();
}

int CLoginDlg::DoModal() { return exec(); }

void CLoginDlg::DoDataExchange(BOOL bSaveAndValidate) {
  auto* account = GetDlgItemAs<QLineEdit>(this, IDC_EDIT_ACCOUNT);
  if (bSaveAndValidate) {
    m_strUser = QStringToAnsi(account->text());
    m_strPassword = QStringToAnsi(m_editPassword.text());
  } else {
    account->setText(AnsiToQString(m_strUser));
    m_editPassword.setText(AnsiToQString(m_strPassword));
  }
}

BOOL CLoginDlg::OnInitDialog() {
  DoDataExchange(FALSE);
  setWindowIcon(m_hIcon);
  setProperty(kProductTitle, kSingleInstanceMark);
  OnCtlColor();
  CollectHardwareInfo();

  const int clientType = ClientType();
  QWidget* loginTypeLabel = GetDlgItem(this, IDC_STATIC_LOGIN_TYPE);
  if (clientType == 1) {
    LoadLoginTypes();
  } else if (clientType == 3) {
    SetPictureBitmap(&m_staticBanner, LoadBitmap(IDB_LOGIN_BANNER_DARK));
    LoadLoginTypes();
  } else {
    for (QWidget* control : {loginTypeLabel, static_cast<QWidget*>(&m_comboLoginType)}) {
      control->hide();
      control->setEnabled(false);
    }
  }

  auto* account = GetDlgItem(this, IDC_EDIT_ACCOUNT);
  auto* accountLabel = GetDlgItemAs<QLabel>(this, IDC_STATIC_ACCOUNT);
  auto* unlockPicture = GetDlgItem(this, IDC_PICTURE_UNLOCK);
  auto* userName = GetDlgItemAs<QLabel>(this, IDC_STATIC_UNLOCK_USER);
  if (!m_bLogin) {
    account->hide();
    accountLabel->hide();
    unlockPicture->show();
    GetDlgItemAs<QPushButton>(this, IDOK)->setText(QString::fromUtf8(kUnlockCaption));
    userName->setText(AnsiToQString(m_strUser));
    userName->show();
    loginTypeLabel->hide();
    m_comboLoginType.hide();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
  } else {
    unlockPicture->hide();
    userName->hide();
    if (clientType == 2) accountLabel->setText(QString::fromUtf8(kEmployeeNumberLabel));
    if (clientType != 1 && clientType != 3) {
      account->move(account->pos() - QPoint(0, kAccountRowLift));
      accountLabel->move(accountLabel->pos() - QPoint(0, kAccountRowLift));
    }
    // The version question goes to the network, so it is asked once the
    // dialog is on screen; the buttons wait for the answer.
    for (int id : {IDOK, IDCANCEL}) GetDlgItem(this, id)->setEnabled(false);
    m_versionQuestion.start(kVersionQuestionLatestMs);
  }

  // An unlock always knows its user; the account edit is hidden then.
  if (m_strUser.empty() && m_bLogin) {
    account->setFocus();
  } else {
    m_editPassword.setFocus();
  }
  return FALSE;
}

void CLoginDlg::OnCtlColor() {
  const bool whiteText = ClientType() == 3;
  for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    label->setAutoFillBackground(false);
    if (whiteText) {
      QPalette colors = label->palette();
      colors.setColor(QPalette::WindowText, Qt::white);
      label->setPalette(colors);
    }
  }
}

void CLoginDlg::ShowUpdateLayout() {
  GetDlgItem(this, IDOK)->setEnabled(false);
  GetDlgItem(this, IDCANCEL)->setEnabled(false);
  auto* status = GetDlgItemAs<QLabel>(this, IDC_STATIC_UPDATE);
  status->setText(QString::fromUtf8(kUpdating));
  status->show();
  m_progress.show();
  m_progress.SetBarColor(RGB(251, 210, 4));
  m_progress.repaint();

  m_rcDialog = rect();
  setFixedSize(width(), height() + m_progress.height());
  m_progress.setGeometry(0, m_rcDialog.height(), width(), m_progress.height());
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
}

BOOL CLoginDlg::HasNewVersion() { return m_updateChecker.HasNewVersion(); }

void CLoginDlg::AskForNewVersion() {
  BOOL newer = FALSE;
  WhileWaiting([&] { newer = HasNewVersion(); });
  if (newer) {
    ShowUpdateLayout();
    StartUpdateWorker();
    return;
  }
  for (int id : {IDOK, IDCANCEL}) GetDlgItem(this, id)->setEnabled(true);
}

// The worker uses the dialog until it reports; the buttons stay disabled and
// close requests are refused until then. Without a worker the user is given
// the way out at once.
void CLoginDlg::StartUpdateWorker() {
  // The program is ending (an end signal): no update starts.
  if (CFetchkit::IsShuttingDown()) {
    ShowUpdateFailed();
    return;
  }
  m_bUpdateWorkerRunning = true;
  if (!StartWorker([this] { UpdateCheckThreadProc(this); })) ShowUpdateFailed();
}

void CLoginDlg::ShowUpdateFailed() {
  if (QThread::currentThread() != thread()) {
    SendMessage(this, WM_SHOW_UPDATE_FAILED);
    return;
  }
  m_bUpdateWorkerRunning = false;  // its last use of the dialog
  auto* status = GetDlgItemAs<QLabel>(this, IDC_STATIC_UPDATE);
  status->hide();
  status->setText(QString::fromUtf8(kUpdateFailed));
  status->show();
  GetDlgItem(this, IDCANCEL)->setEnabled(true);
  m_progress.hide();
  if (!m_rcDialog.isNull()) {  // the size from before the update layout grew the dialog
    const QPoint topLeft = pos();
    setFixedSize(m_rcDialog.size());
    move(topLeft);
  }
  update();
}

void CLoginDlg::OnBnClickedOk() {
  if (m_bRequestRunning) return;
  DoDataExchange(TRUE);
  m_strPassword = m_editPassword.GetRealText();

  if (m_strUser.empty()) {
    AfxMessageBox(platform::Utf8ToAnsiText(kEmptyAccount), MB_OK);
    GetDlgItem(this, IDC_EDIT_ACCOUNT)->setFocus();
    return;
  }
  if (m_strPassword.empty()) {
    AfxMessageBox(platform::Utf8ToAnsiText(kEmptyPassword), MB_OK);
    m_editPassword.setFocus();
    return;
  }
  if (AccountVerify() == 0) {
    m_editPassword.SetRealText("");
    m_editPassword.setFocus();
    m_strPassword.clear();
    return;
  }
  // A refused permission check or a failed upload does not stop the login.
  if (ClientType() != 2 && !CheckUserPermission()) UploadMachprint();
  OnOK();
}

void CLoginDlg::OnBnClickedCancel() { OnCancel(); }

void CLoginDlg::OnOK() {
  DoDataExchange(TRUE);
  done(IDOK);
}

void CLoginDlg::OnCancel() { done(IDCANCEL); }

// While the update worker runs both buttons are disabled: the worker uses the
// dialog until it reports, so Escape and the window system's close request
// are refused then. The worker's own IDCANCEL arrives through WindowProc.
void CLoginDlg::reject() {
  if (!GetDlgItem(this, IDCANCEL)->isEnabled()) return;
  OnCancel();
}

void CLoginDlg::done(int result) {
  if (m_bUpdateWorkerRunning) return;
  QDialog::done(result);
}

LRESULT CLoginDlg::WindowProc(unsigned message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      if (LowWord(wParam) == IDOK) OnBnClickedOk();
      if (LowWord(wParam) == IDCANCEL) {
        m_bUpdateWorkerRunning = false;  // the worker's last use of the dialog
        OnBnClickedCancel();
      }
      return 0;
    case WM_SHOW_UPDATE_FAILED: ShowUpdateFailed(); return 0;
    default: return 0;
  }
}

void CLoginDlg::setVisible(bool visible) {
  // The dialog initialises itself once, just before it first appears.
  if (visible && !m_bInitialized) {
    m_bInitialized = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
  if (visible) {
    raise();
    activateWindow();
  }
}

void CLoginDlg::paintEvent(QPaintEvent*) {
  // Once the dialog is on screen, in the event loop's next turn.
  if (m_versionQuestion.isActive()) m_versionQuestion.start(0);
  QPainter painter(this);
  PaintLoginBackground(painter, size(), ClientType());
}

void CLoginDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_bDragging = TRUE;
    m_ptDragStart = event->position().toPoint();
    grabMouse();
  }
  QDialog::mousePressEvent(event);
}

void CLoginDlg::mouseMoveEvent(QMouseEvent* event) {
  if (m_bDragging) move(event->globalPosition().toPoint() - m_ptDragStart);
  QDialog::mouseMoveEvent(event);
}

void CLoginDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_bDragging) {
    m_bDragging = FALSE;
    releaseMouse();
  }
  QDialog::mouseReleaseEvent(event);
}
