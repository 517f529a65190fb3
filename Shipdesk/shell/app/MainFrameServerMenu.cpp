// The main frame's server menu, toolbar and waybill box: built from the
// application's menu text at creation, freed when the frame goes.
#include <vector>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include "AppLog.h"
#include "FVGroupApp.h"
#include "FindComboButton.h"
#include "HotKeys.h"
#include "MainFrame.h"
#include "OptionCtrl.h"
#include "ServerAddresses.h"
#include "ServerToolBar.h"
#include "TextUtils.h"
#include "UpdateCheckSeam.h"
#include "ViewKeys.h"
#include "XmlMenuLoader.h"
#include "platform/WindowsPath.h"
#include "platform/gui/MessageBox.h"

using platform::Utf8ToAnsiText;

namespace {

CString GetMenuXml() { return theApp.m_strMenuXml; }

std::string DownloadFolder() {
  std::string folder = platform::NativePath(COptionCtrl::GetOptionData().GetDownloadPath());
  if (folder.empty() || folder.back() != '/') folder += '/';
  QDir().mkpath(QFile::decodeName(folder.c_str()));
  return folder;
}

}  // namespace

void CMainFrame::LoadXmlMenu() {
  CXmlMenuLoader loader(g_pAppLogger,
                        [this](UINT id, UINT modifiers, UINT key) { return RegisterXmlHotKey(id, modifiers, key); });
  loader.LoadXmlMenu(GetMenuXml(), menuBar());
  m_mapMenuItems = std::move(loader.m_mapMenuItems);
  m_vecMenuGroups = std::move(loader.m_vecMenuGroups);
  m_menuActions = std::move(loader.m_actions);
  for (const auto& [id, action] : m_menuActions) {
    connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
  }
  if (loader.m_iconJobs.empty()) {
    m_bMenuIconsLoaded = true;
  } else {
    StartMenuIconDownload(std::move(loader.m_iconJobs));
  }
}

bool CMainFrame::RegisterXmlHotKey(UINT id, UINT modifiers, UINT key) {
  const QKeySequence sequence = HotKeySequence(modifiers, key);
  if (sequence.isEmpty()) return false;
  // A key the window already answers would then do neither thing. The keys
  // are gathered once, when the first hot key comes (the whole menu stands
  // by then); each key had joins them.
  if (m_keysTaken.empty()) {
    for (const QKeyCombination taken : KeysTaken()) m_keysTaken.insert(taken.toCombined());
  }
  if (!m_keysTaken.insert(sequence[0].toCombined()).second) return false;
  auto* shortcut = new QShortcut(sequence, this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  return true;
}

std::vector<QKeyCombination> CMainFrame::KeysTaken() const {
  std::vector<QKeyCombination> keys = ViewKeys();
  keys.push_back(LockKey()[0]);
  // The tab widget's own: the next and the previous tab.
  keys.push_back(QKeyCombination(Qt::ControlModifier, Qt::Key_Tab));
  keys.push_back(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab));
  keys.push_back(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab));
  auto addShortcuts = [&keys](const QList<QKeySequence>& sequences) {
    for (const QKeySequence& sequence : sequences) {
      if (sequence.count() == 1) keys.push_back(sequence[0]);
    }
  };
  // Menus through every level of the menu bar.
  const QList<QAction*> bar = menuBar()->actions();
  for (const QAction* action : bar) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    if (!mnemonic.isEmpty()) keys.push_back(mnemonic[0]);
  }
  std::vector<const QAction*> pending(bar.begin(), bar.end());
  while (!pending.empty()) {
    const QAction* action = pending.back();
    pending.pop_back();
    addShortcuts(action->shortcuts());
    if (const QMenu* menu = action->menu()) {
      const QList<QAction*> entries = menu->actions();
      pending.insert(pending.end(), entries.begin(), entries.end());
    }
  }
  for (const QAction* action : actions()) addShortcuts(action->shortcuts());
  for (const QShortcut* shortcut : findChildren<QShortcut*>()) addShortcuts(shortcut->keys());
  return keys;
}

void CMainFrame::StartMenuIconDownload(std::vector<MenuIconJob> jobs) {
  // The icons come over the network, so workers fetch them, a host each,
  // and hand each item's icons to the GUI thread as they come; the menu
  // stands meanwhile, and a slow host holds back only its own icons.
  QPointer<CMainFrame> self(this);
  StartMenuIconWorker(
      std::move(jobs), DownloadFolder(), m_stopIconDownload,
      [self](const std::vector<MenuIcons>& icons) {
        if (self) self->ApplyMenuIcons(icons);
      },
      [self] {
        if (!self) return;
        self->m_bMenuIconsLoaded = true;
        self->LoadXmlToolBar();
      });
}

void CMainFrame::ApplyMenuIcons(const std::vector<MenuIcons>& icons) {
  bool changed = false;
  for (const MenuIcons& icon : icons) {
    const QPixmap small = QPixmap::fromImage(icon.small);
    const QPixmap large = QPixmap::fromImage(icon.large);
    if (small.isNull() && large.isNull()) continue;
    changed = true;
    for (auto& group : m_vecMenuGroups) {
      for (MENU_ITEM_INFO& item : group) {
        if (item.nID != icon.nID) continue;
        item.pBmpSmall = small;
        item.pBmpLarge = large;
        m_mapMenuItems[item.nID] = item;
      }
    }
    const auto action = m_menuActions.find(icon.nID);
    if (action == m_menuActions.end() || small.isNull()) continue;
    QIcon both(small);
    if (!large.isNull()) both.addPixmap(large);
    action->second->setIcon(both);
  }
  // The toolbar gains the item's button as soon as its icon is in.
  if (changed) LoadXmlToolBar();
}

void CMainFrame::LoadXmlToolBar() {
  if (m_vecMenuGroups.empty()) return;
  if (!m_wndToolBar) {
    m_wndToolBar = new CServerToolBar(this);
    m_wndToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_wndToolBar->SetToggleHandler([this] { OnCommand(ID_TOGGLE_ICON_SIZE); });
    m_btnWaybill = new CFindComboButton(m_wndToolBar);
    m_btnWaybill->SetCommandHandler([this](CFindComboButton* box, UINT code) { OnWaybillCommand(box, code); });
    m_wndToolBar->SetWaybillBox(m_btnWaybill);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
  }
  m_wndToolBar->SetLargeIcons(COptionCtrl::GetOptionData().IsLargeIcons() != 0);
  m_wndToolBar->SetButtons(m_vecMenuGroups, m_menuActions);
}

void CMainFrame::OnToggleIconSize() {
  const bool large = COptionCtrl::GetOptionData().IsLargeIcons() == 0;
  COptionCtrl().EnableLargeIcons(large ? TRUE : FALSE);
  if (m_wndToolBar) m_wndToolBar->SetLargeIcons(large);
}

void CMainFrame::OnXmlMenuCommand(UINT nID) {
  const auto found = m_mapMenuItems.find(nID);
  const MENU_ITEM_INFO item = found != m_mapMenuItems.end() ? found->second : MENU_ITEM_INFO{};
  if (g_pAppLogger) g_pAppLogger->WriteLine(4, Utf8ToAnsiText("执行菜单：") + item.strTitle);
  const CString address = XmlMenuCommandAddress(item.strSrc, COptionCtrl::GetOptionData().GetSessionId());
  if (item.strType == "web" && item.strTarget == "frame") {
    OpenUrlInTab(address, item.strTitle, "", TRUE);
  } else if (item.strType == "web" && item.strTarget == "open") {
    OpenUrlInDefaultBrowser(address);
  } else if (item.strType == "eval" && item.strSrc == "checkVersion") {
    RunVersionCheckCommand();  // returns at once: the question runs on a worker
  }
}

void CMainFrame::SetTrayMenuBitmaps(QMenu* popup) const {
  if (!popup) return;
  for (QAction* entry : popup->actions()) {
    const UINT id = entry->data().toUInt();
    for (const auto& group : m_vecMenuGroups) {
      const auto item = std::find_if(group.begin(), group.end(), [id](const MENU_ITEM_INFO& info) {
        return info.nID == id && !info.pBmpSmall.isNull();
      });
      if (item == group.end()) continue;
      entry->setIcon(QIcon(item->pBmpSmall));
      break;
    }
  }
}

void CMainFrame::FreeToolBars() {
  m_stopIconDownload->store(true);
  m_mapMenuItems.clear();
  m_vecMenuGroups.clear();
}

void CMainFrame::OnWaybillCommand(CFindComboButton* box, UINT code) {
  if (code == CFindComboButton::kCommandEnter) OnWaybillQuery(box);
  if (code == CFindComboButton::kCommandSelChange) OnWaybillSelChange(box);
}

CString CMainFrame::GetWaybillComboText(CFindComboButton* box) {
  // Only a command from the box itself carries its text.
  CString text = box ? box->GetText() : CString();
  if (!text.empty()) box->AddToHistory(text);
  return text;
}

void CMainFrame::OnWaybillQuery(CFindComboButton* box) {
  // The history keeps the text as typed; the query takes it trimmed.
  const CString number = Trimmed(GetWaybillComboText(box));
  if (number.size() > 12) {
    QueryWaybill(number);
    setFocus();
  } else {
    platform::gui::AfxMessageBox(Utf8ToAnsiText("货单长度必须大于等于13个字符!"), platform::gui::MB_OK);
  }
}

void CMainFrame::OnWaybillSelChange(CFindComboButton* box) {
  QueryWaybill(GetWaybillComboText(box));
  setFocus();
}

void CMainFrame::QueryWaybill(const CString& number) {
  const COptionData& options = COptionCtrl::GetOptionData();
  OpenUrlInTab(WaybillQueryAddress(options.GetQueryLink(), options.GetSessionId(), number),
               Utf8ToAnsiText("运单查询"), "", TRUE);
  if (g_pAppLogger) g_pAppLogger->WriteLine(4, Utf8ToAnsiText("运单查询：") + number);
}
