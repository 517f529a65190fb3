#include "XmlMenuLoader.h"

#include <tinyxml.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <cstdint>

#include "HotKeys.h"
#include "Logger.h"
#include "TextUtils.h"
#include "platform/CodePage.h"
#include "platform/XmlGuard.h"
#include "platform/gui/QtText.h"

namespace {

constexpr platform::XmlLimits kMenuXmlLimits{4u << 20, 256};

const char* AttributeOrEmpty(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

void LogError(CLogger* log, const char* utf8Text) {
  if (log) log->LogLevel(1, "%s", platform::Utf8ToAnsiText(utf8Text).c_str());
}

// The item at `position` of `menu`, or null to append (InsertMenu by position).
QAction* ActionAt(QWidget* menu, int position) {
  const QList<QAction*> actions = menu->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

QMenu* PopupAt(QWidget* menu, int position) {
  QAction* item = ActionAt(menu, position);
  return item ? item->menu() : nullptr;
}

QMenu* InsertPopup(QWidget* menu, int position, const CString& title) {
  auto* popup = new QMenu(platform::gui::AnsiToQString(title), menu);
  menu->insertAction(ActionAt(menu, position), popup->menuAction());
  return popup;
}

// Where an item of toolbar order `mine` goes in a group kept sorted by the
// rule: in front when not above the first, at the end when not below the
// last, else before the first later item whose order is not below it.
template <typename Group, typename OrderOf>
std::size_t ToolbarOrderPosition(const Group& group, std::uint32_t mine, OrderOf orderOf) {
  if (group.empty() || mine <= orderOf(group.front())) return 0;
  if (mine >= orderOf(group.back())) return group.size();
  const auto at = std::lower_bound(group.begin() + 1, group.end(), mine,
                                   [&](const auto& entry, std::uint32_t order) { return orderOf(entry) < order; });
  return static_cast<std::size_t>(at - group.begin());
}

std::uint32_t OrderOf(const MENU_ITEM_INFO& item) { return static_cast<std::uint32_t>(item.nToolbarOrder); }

}  // namespace

void InsertByToolbarOrder(std::vector<MENU_ITEM_INFO>& group, const MENU_ITEM_INFO& item) {
  const std::size_t at = ToolbarOrderPosition(group, OrderOf(item), OrderOf);
  group.insert(group.begin() + static_cast<std::ptrdiff_t>(at), item);
}

CXmlMenuLoader::CXmlMenuLoader(CLogger* log, HotKeyRegistrar registrar)
    : m_log(log), m_registrar(std::move(registrar)) {}

void CXmlMenuLoader::LoadXmlMenu(const CString& xml, QWidget* menuBar) {
  TiXmlDocument document;
  if (platform::XmlWithinLimits(xml, kMenuXmlLimits)) {
    const std::string padded = xml + std::string(platform::kXmlParsePadding, '\0');
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  }
  const TiXmlElement* root = document.RootElement();
  if (!root) {
    LogError(m_log, "获取xml文件根节点失败！");
    return;
  }
  const char* status = root->Attribute("status");
  if (!status) {
    LogError(m_log, "无status信息！");
    return;
  }
  if (std::string(status) != "1") {
    // The server's remark is an argument of the line, never its format.
    CString remark = AttributeOrEmpty(root, "remark");
    Utf8ToAnsi(remark);
    if (m_log) {
      m_log->LogLevel(1, platform::Utf8ToAnsiText("数据接收失败或者服务器处理失败：可能原因是%s").c_str(),
                      remark.c_str());
    }
    return;
  }
  int popups = 0;
  UINT counter = 0;
  for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string name = child->Value();
    if (name == "file") {
      if (QMenu* file = PopupAt(menuBar, 0)) LoadXmlMenuItems(child, file, &counter);
    } else if (name == "help") {
      if (QMenu* help = PopupAt(menuBar, popups + 1)) LoadXmlMenuItems(child, help, &counter);
    } else if (name == "menus") {
      for (const TiXmlElement* entry = child->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        CString title = AttributeOrEmpty(entry, "title");
        Utf8ToAnsi(title);
        QMenu* popup = InsertPopup(menuBar, popups + 1, title);
        ++popups;
        LoadXmlMenuItems(entry, popup, &counter);
      }
    }
  }
  RegisterHotKeys();
}

void CXmlMenuLoader::LoadXmlMenuItems(const TiXmlElement* element, QMenu* menu, UINT* counter) {
  if (!element->FirstChildElement()) return;
  int position = 0;
  // Items in arrival order and their places by toolbar order: a text of
  // thousands of items moves small pairs around, never the items.
  std::vector<MENU_ITEM_INFO> arrived;
  std::vector<std::pair<std::uint32_t, std::size_t>> sorted;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    CString title = AttributeOrEmpty(child, "title");
    Utf8ToAnsi(title);
    if (child->FirstChildElement()) {
      LoadXmlMenuItems(child, InsertPopup(menu, position, title), counter);
      ++position;
      continue;
    }
    const char* type = child->Attribute("type");
    if (!type) continue;
    if (std::string(type) == "line") {
      auto* separator = new QAction(menu);
      separator->setSeparator(true);
      menu->insertAction(ActionAt(menu, position), separator);
      ++position;
      continue;
    }
    const UINT id = ID_XML_MENU_FIRST + *counter;
    QAction* action = AddCommand(child, title, menu, position, id);
    MENU_ITEM_INFO item;
    item.nID = id;
    item.strTitle = title;
    item.strType = type;
    item.strTarget = AttributeOrEmpty(child, "target");
    item.strSrc = AttributeOrEmpty(child, "src");
    if (const char* toolbar = child->Attribute("toolbar")) {
      item.bToolbar = TRUE;
      item.nToolbarOrder = DecimalValue(toolbar);
    }
    const std::size_t at =
        ToolbarOrderPosition(sorted, OrderOf(item), [](const auto& entry) { return entry.first; });
    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), {OrderOf(item), arrived.size()});
    m_mapMenuItems[id] = item;
    arrived.push_back(std::move(item));
    m_actions[id] = action;
    ++position;
    ++*counter;
  }
  std::vector<MENU_ITEM_INFO> group;
  group.reserve(sorted.size());
  for (const auto& entry : sorted) group.push_back(std::move(arrived[entry.second]));
  m_vecMenuGroups.push_back(std::move(group));
}

QAction* CXmlMenuLoader::AddCommand(const TiXmlElement* item, const CString& title, QMenu* menu, int position,
                                    UINT id) {
  auto* action = new QAction(platform::gui::AnsiToQString(title), menu);
  action->setData(id);
  if (IsXmlMenuCommand(id)) {
    // The radio mark the frame's update handler gives every served item.
    auto* mark = new QActionGroup(action);
    mark->setExclusive(true);
    action->setCheckable(true);
    action->setChecked(true);
    mark->addAction(action);
  } else {
    action->setEnabled(false);  // no handler serves it
  }
  menu->insertAction(ActionAt(menu, position), action);

  const std::string large = AttributeOrEmpty(item, "ico");
  const std::string small = ReplaceLast(large, "_24", "_16");
  if (!large.empty() && !small.empty()) m_iconJobs.push_back({id, small, large});
  if (const char* hotKey = item->Attribute("hotkey")) AddHotKey(hotKey, id);
  return action;
}

void CXmlMenuLoader::AddHotKey(const char* hotKey, UINT id) {
  UINT modifiers = 0;
  UINT key = 0;
  if (!ParseHotKey(hotKey, modifiers, key, m_log)) {
    LogError(m_log, "求取热键键码错误！");
    return;
  }
  m_hotKeys.push_back({id, hotKey, modifiers, key});
}

void CXmlMenuLoader::RegisterHotKeys() {
  for (const PendingHotKey& hotKey : m_hotKeys) {
    if (m_registrar && m_registrar(hotKey.id, hotKey.modifiers, hotKey.key)) continue;
    if (m_log) m_log->LogLevel(1, platform::Utf8ToAnsiText("注册热键键码(%s)错误！").c_str(), hotKey.text.c_str());
  }
  m_hotKeys.clear();
}
