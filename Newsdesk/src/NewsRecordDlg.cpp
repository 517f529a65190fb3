#include "NewsRecordDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "NewsDisplayText.h"
#include "NewsItem.h"
#include "NewsManager.h"
#include "NewsModule.h"
#include "NewsStore.h"
#include "RecordViews.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/QtText.h"

using platform::gui::AnsiToQString;
using platform::gui::RGB;

namespace {

const char* const kRootText = "所有消息";
// The vertical bar keeps this far from the dialog's left edge; the dialog's
// least size is its first size less this much each way.
const int kEdgeMargin = 50;
// The list, the message pane and the tree never get narrower or lower than
// this, whatever the bars and the dialog's size do.
const int kLeastPane = 50;
// Room kept between "清除" and the dialog's right edge.
const int kButtonGap = 4;

CNewsManager* RecordManager() {
  CNewsStore* store = newsdesk::Store();
  return store ? &store->RecordManager() : nullptr;
}

}  // namespace

CNewsRecordDlg::CNewsRecordDlg() {
  setWindowTitle(QString::fromUtf8("消息记录"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  platform::gui::SetDlgCtrlID(this, IDD_NEWS_RECORD);
}

CNewsRecordDlg::~CNewsRecordDlg() = default;

void CNewsRecordDlg::Create() {
  if (m_created) return;
  m_created = true;
  const QFont font = platform::gui::DialogFont();
  setFont(font);
  const platform::gui::DialogBaseUnits base = platform::gui::GetDialogBaseUnits(font);
  auto place = [&](QWidget* control, int id, QRect units) {
    platform::gui::SetDlgCtrlID(control, id);
    control->setGeometry(platform::gui::MapDialogRect(units, base));
  };
  resize(platform::gui::MapDialogSize(QSize(561, 290), base));

  m_list = new CNewsListCtrl(0, 5, this);
  place(m_list, IDC_NEWS_LIST, {100, 19, 459, 124});
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_list->setHorizontalHeaderLabels({QString::fromUtf8("序号"), QString::fromUtf8("时间"), QString::fromUtf8("标题"),
                                     QString::fromUtf8("内容"), QString::fromUtf8("已读/未读")});
  m_list->setWordWrap(false);
  m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
  // The client width of the list; its viewport has no size before it is shown.
  const int quarter = (m_list->width() - 2 * m_list->frameWidth()) / 4;
  const int widths[] = {quarter / 2, quarter, quarter, quarter, quarter / 2};
  for (int column = 0; column < 5; ++column) m_list->setColumnWidth(column, widths[column]);

  m_clear = new QPushButton(QString::fromUtf8("清除"), this);
  place(m_clear, IDC_NEWS_CLEAR, {104, 3, 50, 14});

  m_tree = new CNewsTreeCtrl(this);
  place(m_tree, IDC_NEWS_TREE, {0, 2, 96, 288});
  m_tree->setHeaderHidden(true);
  // Every row one line high: the view need not measure thousands of classes.
  m_tree->setUniformRowHeights(true);

  m_pane = new CRichEditCtrlGS(this);
  place(m_pane, IDC_NEWS_PANE, {100, 147, 459, 143});

  QWidget verticalMark(this), horizontalMark(this);
  verticalMark.setGeometry(platform::gui::MapDialogRect({97, 2, 1, 287}, base));
  horizontalMark.setGeometry(platform::gui::MapDialogRect({99, 144, 461, 1}, base));
  m_vBar.Create(verticalMark.geometry(), this, IDC_NEWS_VBAR);
  m_hBar.Create(horizontalMark.geometry(), this, IDC_NEWS_HBAR);
  m_vBar.SetNotifyHandler([this](const SPC_NMHDR& note) { OnSplitterMoved(note); });
  m_hBar.SetNotifyHandler([this](const SPC_NMHDR& note) { OnSplitterMoved(note); });

  QObject::connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
  QObject::connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
  QObject::connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) { OnListItemChanged(row); });
  m_pane->SetLinkHandler([this](const std::string& key) { OnLink(key); });

  m_clientRect = rect();
  m_initialSize = size();
  setMinimumSize(m_initialSize - QSize(kEdgeMargin, kEdgeMargin));
  UpdateDragRanges();
}

std::string CNewsRecordDlg::ClassPrefix(const QTreeWidgetItem* item) {
  std::string prefix;
  const QString root = QString::fromUtf8(kRootText);
  // The 936 bytes each level was made from, not its displayed text.
  for (; item && item->text(0) != root; item = item->parent())
    prefix = item->data(0, Qt::UserRole).toByteArray().toStdString() + "/" + prefix;
  return prefix;
}

void CNewsRecordDlg::OnTreeSelChanged() {
  const QTreeWidgetItem* selected = m_tree->currentItem();
  // While the tree is being emptied there is no selected item: nothing to load.
  CNewsStore* store = newsdesk::Store();
  if (!selected || !store) return;
  const std::string prefix = ClassPrefix(selected);
  // The root, selected by the tree's build, lists the very records the tree
  // was just built from: all of the account's, loaded a moment ago.
  if (!std::exchange(m_treeJustBuilt, false) || !prefix.empty()) store->LoadAll(prefix);
  store->RecordManager().FillList();
}

void CNewsRecordDlg::OnClear() {
  CNewsStore* store = newsdesk::Store();
  if (!store) return;
  store->DeleteRead(ClassPrefix(m_tree->currentItem()));
  ClearPane();
  store->LoadAll("");
  store->RecordManager().BuildTree();
}

void CNewsRecordDlg::ClearPane() {
  m_pane->clear();
  m_pane->setCurrentCharFormat(QTextCharFormat());
  m_pane->AlignLeft();
}

void CNewsRecordDlg::OnListItemChanged(int row) {
  if (row < 0) return;
  CNewsManager* manager = RecordManager();
  const CNewsItem* item = manager ? manager->GetAt(row) : nullptr;
  if (!item) return;
  ClearPane();
  m_pane->AlignCenter();
  const std::string key = std::to_string(row);
  // The pane lays out what it is given: only a window's worth of a text.
  const std::string title = newsdesk::CutForDisplay(item->GetTitle(), newsdesk::kDisplayLineBytes);
  const std::string content = newsdesk::CutForDisplay(item->GetContent(), newsdesk::kDisplayTextBytes);
  if (item->GetRemindType() == "web") {
    m_pane->InsertLink(title, key);
    m_pane->AppendText("\r\n", RGB(0, 0, 0), 0, false, nullptr);
    QTextCursor end = m_pane->textCursor();
    end.movePosition(QTextCursor::End);
    m_pane->setTextCursor(end);
    m_pane->InsertLink(content, key);
    m_pane->AppendText("\r\n", RGB(0, 0, 0), 0, false, nullptr);
  } else {
    m_pane->AppendText(title, RGB(0, 0, 0), 2, false, nullptr);
    m_pane->selectAll();
    if (m_pane->IsSelectionBold() != 1) m_pane->ToggleSelectionBold();
    m_pane->AppendText("\r\n", RGB(0, 0, 0), 0, false, nullptr);
    QTextCursor body = m_pane->textCursor();
    body.movePosition(QTextCursor::End);
    m_pane->setTextCursor(body);
    m_pane->AppendText("    " + content, RGB(0, 0, 0), 3, false, nullptr);
    m_pane->AlignLeft();
  }
  QTextCursor end = m_pane->textCursor();
  end.movePosition(QTextCursor::End);
  m_pane->setTextCursor(end);
  // What is typed or appended next is no link.
  QTextCharFormat plain = m_pane->currentCharFormat();
  if (plain.isAnchor()) {
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.setFontUnderline(false);
    m_pane->setCurrentCharFormat(plain);
  }
}

void CNewsRecordDlg::OnLink(const std::string& key) {
  CNewsManager* manager = RecordManager();
  if (!manager || key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return;
  const QTextCursor selection = m_pane->textCursor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  manager->NotifyOwner(std::atoi(key.c_str()));
  QApplication::restoreOverrideCursor();
  m_pane->setTextCursor(selection);
}

void CNewsRecordDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!m_created || m_clientRect.width() <= 0 || m_clientRect.height() <= 0 || isMinimized()) return;
  const int dx = event->size().width() - m_clientRect.width();
  const int dy = event->size().height() - m_clientRect.height();
  // Shrinking: where the right-hand side or the pane would get smaller than
  // their least size, the bars give way first (the tree and the list take the
  // loss), so nothing ends up outside the dialog.
  const int left = std::max(0, -(RightRoom(m_clientRect.width()) + dx));
  if (left > 0) MoveBar(m_vBar, -std::min(left, LeftRoom()));
  const int up = std::max(0, -(DownRoom() + dy));
  if (up > 0) MoveBar(m_hBar, -std::min(up, UpRoom()));
  CSplitterControl::ResizeHeight(&m_vBar, dy, SPLS_DYNAMIC_TOP);
  CSplitterControl::ResizeWidth(&m_hBar, dx, SPLS_DYNAMIC_LEFT);
  CSplitterControl::ResizeHeight(m_tree, dy, SPLS_DYNAMIC_TOP);
  CSplitterControl::ResizeWidth(m_list, dx, SPLS_DYNAMIC_LEFT);
  CSplitterControl::ResizeWidth(m_pane, dx, SPLS_DYNAMIC_LEFT);
  CSplitterControl::ResizeHeight(m_pane, dy, SPLS_DYNAMIC_TOP);
  m_list->setColumnWidth(4, m_list->columnWidth(4) + dx);
  m_clientRect = QRect(QPoint(0, 0), event->size());
  UpdateDragRanges();
}

int CNewsRecordDlg::LeftRoom() const { return m_vBar.geometry().center().x() - kEdgeMargin; }

int CNewsRecordDlg::RightRoom(int dialogWidth) const {
  const int listRoom = std::min(m_list->width(), m_pane->width()) - kLeastPane;
  const int buttonRoom = dialogWidth - kButtonGap - (m_clear->x() + m_clear->width());
  return std::min(listRoom, buttonRoom);
}

int CNewsRecordDlg::UpRoom() const { return m_list->height() - kLeastPane; }

int CNewsRecordDlg::DownRoom() const { return m_pane->height() - kLeastPane; }

void CNewsRecordDlg::UpdateDragRanges() {
  // The vertical bar keeps the tree, the list, the pane and "清除" in view;
  // the horizontal one keeps the list and the pane at least kLeastPane high.
  m_vBar.SetDragRange(std::max(0, LeftRoom()), std::max(0, RightRoom(width())));
  m_hBar.SetDragRange(std::max(0, UpRoom()), std::max(0, DownRoom()));
}

void CNewsRecordDlg::MoveBar(CSplitterControl& bar, int delta) {
  if (bar.Type() == SPS_VERTICAL) {
    CSplitterControl::ShiftWindow(&bar, -delta, 0);
  } else {
    CSplitterControl::ShiftWindow(&bar, 0, delta);
  }
  SPC_NMHDR note;
  note.idFrom = platform::gui::GetDlgCtrlID(&bar);
  note.delta = delta;
  OnSplitterMoved(note);
}

void CNewsRecordDlg::OnSplitterMoved(const SPC_NMHDR& note) {
  const int d = note.delta;
  if (note.idFrom == IDC_NEWS_VBAR) {
    CSplitterControl::ResizeWidth(m_tree, d, SPLS_DYNAMIC_LEFT);
    CSplitterControl::ShiftWindow(m_clear, -d, 0);
    CSplitterControl::ResizeWidth(m_list, -d, SPLS_DYNAMIC_RIGHT);
    CSplitterControl::ResizeWidth(m_pane, -d, SPLS_DYNAMIC_RIGHT);
    CSplitterControl::ResizeWidth(&m_hBar, -d, SPLS_DYNAMIC_RIGHT);
  } else if (note.idFrom == IDC_NEWS_HBAR) {
    CSplitterControl::ResizeHeight(m_list, d, SPLS_DYNAMIC_TOP);
    CSplitterControl::ResizeHeight(m_pane, -d, SPLS_DYNAMIC_BOTTOM);
  }
  UpdateDragRanges();
  update();
}

void CNewsRecordDlg::reject() { hide(); }
