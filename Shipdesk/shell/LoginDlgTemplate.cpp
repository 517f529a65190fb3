#include "LoginDlgTemplate.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>

#include "Resource.h"
#include "platform/gui/MessageBox.h"

namespace {

using namespace platform::gui;

constexpr std::array<DialogItem, 13> kItems{{
    {IDOK, ControlKind::PushButton, "登录", {57, 130, 50, 14}, WS_VISIBLE | BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::PushButton, "退出", {131, 130, 50, 14}, WS_VISIBLE},
    {IDC_EDIT_ACCOUNT, ControlKind::Edit, "", {83, 81, 113, 12}, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_EDIT_PASSWORD, ControlKind::Edit, "", {83, 99, 113, 12}, WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL},
    {IDC_STATIC_ACCOUNT, ControlKind::Static, "账号：", {46, 82, 24, 8}, WS_VISIBLE},
    {IDC_STATIC_PASSWORD, ControlKind::Static, "密码：", {46, 100, 25, 8}, WS_VISIBLE},
    {IDC_PICTURE_BANNER, ControlKind::Picture, "", {0, 0, 253, 55}, WS_VISIBLE | SS_BITMAP},
    {IDC_PICTURE_UNLOCK, ControlKind::Picture, "", {81, 49, 77, 37}, SS_BITMAP},
    {IDC_STATIC_UNLOCK_USER, ControlKind::Static, "Static", {81, 87, 77, 8}, SS_CENTER},
    {IDC_STATIC_UPDATE, ControlKind::Static, "Static", {5, 154, 177, 8}, 0},
    {IDC_PROGRESS_UPDATE, ControlKind::ProgressBar, "", {191, 144, 40, 14}, 0},
    {IDC_STATIC_LOGIN_TYPE, ControlKind::Static, "登录类型：", {30, 64, 41, 8}, WS_VISIBLE},
    {IDC_COMBO_LOGIN_TYPE, ControlKind::ComboBox, "", {83, 60, 113, 30},
     WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL},
}};

}  // namespace

std::span<const DialogItem> LoginDialogItems() { return kItems; }

std::vector<LoginBand> LoginBands(int clientHeight) {
  std::vector<LoginBand> bands;
  for (int n = 0; 80 + 4 * n < clientHeight; ++n) {
    bands.push_back({n == 0 ? 0 : 86 + 4 * n, 90 + 4 * n, QColor(253, std::min(197 + n, 255), std::min(40 + 2 * n, 255))});
  }
  return bands;
}

void PaintLoginBackground(QPainter& painter, const QSize& client, int clientType) {
  if (clientType == 3) {
    painter.fillRect(QRect(QPoint(0, 0), client), QColor(52, 73, 94));
    return;
  }
  for (const LoginBand& band : LoginBands(client.height()))
    painter.fillRect(QRect(0, band.top, client.width(), band.bottom - band.top), band.color);
}

QPixmap WithTransparentKey(const QPixmap& bitmap) {
  if (bitmap.width() <= 10 || bitmap.height() <= 10) return bitmap;
  QPixmap keyed = bitmap;
  keyed.setMask(bitmap.createMaskFromColor(bitmap.toImage().pixelColor(10, 10), Qt::MaskInColor));
  return keyed;
}
