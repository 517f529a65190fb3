#include "NewsManager.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include "NewsInterface.h"
#include "NewsDisplayText.h"
#include "NewsItem.h"
#include "NewsModule.h"
#include "NewsResources.h"
#include "NewsStore.h"
#include "platform/CodePage.h"
#include "platform/gui/QtText.h"
#include "platform/gui/WindowMessage.h"

CNewsManager::~CNewsManager() { Clear(); }

int CNewsManager::Create(platform::gui::MessageTarget* owner) {
  m_owner = owner;
  m_dialog.Create();
  m_tip.LoadSkin(IDB_MININEWS_SKIN, platform::gui::RGB(0, 0, 0));
  const int created = m_tip.Create(platform::Utf8ToAnsiText(newsdesk::kProductCaptionUtf8), nullptr, 250, 180);
  m_tip.SetClickHandler([this](int item) { OnTipClick(item); });
  // The host program's small icon: its owner window carries it.
  if (const auto* ownerWindow = dynamic_cast<const QWidget*>(owner); ownerWindow && !ownerWindow->windowIcon().isNull())
    m_tip.setWindowIcon(ownerWindow->windowIcon());
  return created;
}

int CNewsManager::GetCount() const {
  std::lock_guard guard(m_lock);
  return static_cast<int>(m_records.size());
}

CNewsItem* CNewsManager::GetAt(int index) const {
  std::lock_guard guard(m_lock);
  if (static_cast<unsigned>(index) >= m_records.size()) return nullptr;
  return *std::next(m_records.begin(), index);
}

void CNewsManager::Add(CNewsItem* item) {
  if (!item) return;
  std::lock_guard guard(m_lock);
  m_records.push_back(item);
}

void CNewsManager::Clear() {
  std::lock_guard guard(m_lock);
  for (CNewsItem* item : m_records) delete item;
  m_records.clear();
  m_shown = nullptr;
  ++m_listGeneration;
}

void CNewsManager::SplitClassPath(const std::string& path, char separator, std::vector<std::string>& pieces) {
  pieces.clear();
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = path.find_first_not_of(blanks);
  if (first == std::string::npos) return;
  const std::string text = path.substr(first, path.find_last_not_of(blanks) - first + 1);
  std::size_t current = 0;
  for (;;) {
    const std::size_t next = text.find(separator, current + 1);
    if (next == std::string::npos) break;
    std::string piece = text.substr(current, next - current);
    piece.erase(0, piece.find_first_not_of(separator) == std::string::npos ? piece.size()
                                                                            : piece.find_first_not_of(separator));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    current = next;
  }
}

void CNewsManager::ShowTip(int index) {
  std::lock_guard guard(m_lock);
  const CNewsItem* item = GetAt(index);
  if (!item) return;
  std::vector<std::string> pieces;
  SplitClassPath(item->GetClassPath(), '/', pieces);
  const std::string caption =
      pieces.empty() ? platform::Utf8ToAnsiText(newsdesk::kProductCaptionUtf8) : pieces.back();
  m_tip.SetContent(caption, item->GetTitle(), item->GetContent());
  m_shown = item;
  if (m_held) {
    m_showWhenReleased = true;
    return;
  }
  m_tip.Show(true);
}

void CNewsManager::HoldTip(bool hold) {
  std::lock_guard guard(m_lock);
  m_held = hold;
  if (hold) return;
  if (std::exchange(m_showWhenReleased, false) && GetCount() > 0) ShowTip(0);
}

void CNewsManager::ShowTipWindow() { m_tip.Show(true); }

int CNewsManager::HideTip() {
  if (!m_tip.IsVisible()) return 0;
  m_tip.Show(false);
  return 1;
}

void CNewsManager::NotifyOwner(int index) {
  std::lock_guard guard(m_lock);
  CNewsItem* item = GetAt(index);
  if (item && m_owner)
    platform::gui::SendMessage(m_owner, newsdesk::WM_SHOW_MESSAGE, 0, reinterpret_cast<platform::gui::LPARAM>(item));
}

void CNewsManager::MarkRead(int index) {
  std::lock_guard guard(m_lock);
  if (CNewsItem* item = GetAt(index)) {
    if (CNewsStore* store = newsdesk::Store()) store->MarkRead(item->GetId());
    m_records.remove(item);
    ++m_listGeneration;
    if (m_shown == item) m_shown = nullptr;
    delete item;
  }
  ShowTip(0);
}

void CNewsManager::OnTipClick(int item) {
  CNewsManager* queue = newsdesk::TipQueue();
  if (!queue) return;
  std::lock_guard guard(queue->m_lock);
  // Only the record the user saw is handed over and marked read; a second
  // click, or one arriving after the queue moved on, finds it gone.
  const CNewsItem* shown = queue->m_shown;
  if (!shown || queue->GetAt(0) != shown) return;
  queue->m_shown = nullptr;
  if (item != MININEWS_ITEM::Close) queue->NotifyOwner(0);
  // The owner may have changed the queue while it handled the message.
  auto at = std::find(queue->m_records.begin(), queue->m_records.end(), shown);
  if (at == queue->m_records.end()) return;
  queue->MarkRead(static_cast<int>(std::distance(queue->m_records.begin(), at)));
}

void CNewsManager::FillList() {
  QTableWidget* list = m_dialog.List();
  if (!list) return;
  ++m_listGeneration;
  list->setRowCount(0);
  // All rows at once: inserting them one by one moves every later row each time.
  list->setRowCount(static_cast<int>(m_records.size()));
  FillRows(0, m_records.begin(), m_listGeneration);
  if (!m_records.empty()) list->setCurrentCell(0, 0);
}

void CNewsManager::FillRows(int row, std::list<CNewsItem*>::const_iterator from, unsigned generation) {
  QTableWidget* list = m_dialog.List();
  using newsdesk::CutForDisplay, newsdesk::kDisplayLineBytes;
  for (int made = 0; from != m_records.end() && row < list->rowCount() && made < kListRowsPerTurn;
       ++from, ++row, ++made) {
    const CNewsItem* item = *from;
    const QString texts[] = {QString::number(row + 1), platform::gui::AnsiToQString(item->GetOccrueTime()),
                             platform::gui::AnsiToQString(CutForDisplay(item->GetTitle(), kDisplayLineBytes)),
                             platform::gui::AnsiToQString(CutForDisplay(item->GetContent(), kDisplayLineBytes)),
                             QString::fromUtf8(item->isRead == 1 ? "已读" : "未读")};
    for (int column = 0; column < 5; ++column) list->setItem(row, column, new QTableWidgetItem(texts[column]));
  }
  if (from == m_records.end() || row >= list->rowCount()) return;
  // The rest in the event loop's next turns, so the window answers while
  // thousands of rows are listed; a new fill, load or removal drops it.
  QTimer::singleShot(0, list, [this, row, from, generation] {
    if (generation == m_listGeneration) FillRows(row, from, generation);
  });
}

void CNewsManager::BuildTree() {
  QTreeWidget* tree = m_dialog.Tree();
  if (!tree) return;
  tree->clear();
  // Built apart from the tree and handed to it whole, so the view hears of
  // one new item instead of one per class.
  auto* root = new QTreeWidgetItem({QString::fromUtf8("所有消息")});
  // Each item's children by their 936 bytes: one look-up per piece, where a
  // walk over the siblings made many distinct classes cost rows squared.
  std::unordered_map<const QTreeWidgetItem*, std::unordered_map<std::string, QTreeWidgetItem*>> children;
  std::vector<std::string> pieces;
  for (const CNewsItem* item : m_records) {
    SplitClassPath(item->GetClassPath(), '/', pieces);
    QTreeWidgetItem* current = root;
    for (const std::string& piece : pieces) {
      QTreeWidgetItem*& child = children[current][piece];
      if (!child) {
        child = new QTreeWidgetItem(current, {platform::gui::AnsiToQString(piece)});
        child->setData(0, Qt::UserRole, QByteArray::fromStdString(piece));
      }
      current = child;
    }
  }
  tree->addTopLevelItem(root);
  root->setExpanded(true);
  m_dialog.showNormal();
  m_dialog.raise();
  m_dialog.TreeBuiltFromAllRecords();
  tree->setCurrentItem(root);
}
