#include "XmlTask.h"

#include <tinyxml.h>

#include <cstdlib>
#include <new>

#include "AppLogger.h"
#include "NewsHandoff.h"
#include "OptionCtrl.h"
#include "platform/XmlGuard.h"

namespace {

// The value of the first child node when it is text (CDATA included); ""
// otherwise.
std::string ElementText(const TiXmlElement* element) {
  const TiXmlNode* first = element ? element->FirstChild() : nullptr;
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text ? std::string(text->Value()) : std::string();
}

// The text of the first child element of that name, if there is one.
bool ChildText(TiXmlElement* parent, const char* name, std::string& out) {
  TiXmlElement* child = parent->FirstChildElement(name);
  if (!child) return false;
  out = ElementText(child);
  return true;
}

// The elements a message is made of.
constexpr const char* kMessageFields[] = {"type", "title", "class", "time", "content", "reader", "url"};

// A data element that holds none of them (the login's customerId, say) is
// no message, so nothing is said about what it lacks.
bool IsMessage(TiXmlElement* data) {
  for (const char* name : kMessageFields)
    if (data->FirstChildElement(name)) return true;
  return false;
}

// A message's fields; each one absent is logged and keeps its default.
NEWS_MESSAGE ReadMessage(TiXmlElement* data) {
  struct Field {
    const char* element;
    const char* missing;
    const char* uncopied;
    std::string* text;
  };
  NEWS_MESSAGE message;
  std::string type;
  // In read order; type, title, class, time, content, reader, url.
  const Field fields[] = {
      {"type", "协议包有异常，缺少type 节点！", "协议包有异常，没有 type 节点值", &type},
      {"title", "协议包有异常，缺少title 节点！", "协议包有异常，没有 title 节点值", &message.title},
      {"class", "协议包有异常，缺少class 节点！", "协议包有异常，没有 class 节点值", &message.classPath},
      {"time", "协议包有异常，缺少time 节点！", "协议包有异常，没有 time 节点值", &message.time},
      {"content", "协议包有异常，缺少content 节点！", "协议包有异常，没有 content 节点值", &message.content},
      {"reader", "协议包有异常，缺少reader 节点！", "协议包有异常，没有 reader 节点值", &message.remindType},
      {"url", "协议包有异常，缺少url 节点！", "协议包有异常，没有 url 节点值", &message.url},
  };
  for (const Field& field : fields) {
    TiXmlElement* element = data->FirstChildElement(field.element);
    if (!element) {
      LogErrorText(field.missing);
      continue;
    }
    try {
      *field.text = ElementText(element);
    } catch (const std::bad_alloc&) {
      LogErrorText(field.uncopied);
      continue;
    }
    if (field.text == &type) message.type = std::atoi(type.c_str());
  }
  return message;
}

}  // namespace

CXmlTask::CXmlTask(std::string xml, int mode) : m_pDoc(new (std::nothrow) TiXmlDocument()) {
  m_itCursor = m_listItems.begin();
  Parse(xml, mode);
}

CXmlTask::~CXmlTask() {
  m_listItems.clear();
  if (m_pDoc) m_pDoc->Clear();
  delete m_pDoc;
}

std::string CXmlTask::GetValue(std::string name) {
  for (m_itCursor = m_listItems.begin(); m_itCursor != m_listItems.end(); ++m_itCursor) {
    if (m_itCursor->name == name) return m_itCursor->value;
  }
  return {};
}

int CXmlTask::Parse(std::string xml, int mode) {
  if (!m_pDoc) {
    LogErrorText("class:CXmlTask, 收到空报文");
    return 1;
  }
  // Bytes are taken as they are; whatever tree the parser built is read,
  // whether or not it stopped on an error. A reply nested too deep for the
  // recursive parser (or too large) is read as no document at all.
  if (platform::XmlWithinLimits(xml)) {
    m_pDoc->Parse(xml.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  } else {
    LogErrorText("class:CXmlTask, reply refused: nested too deep or too large");
  }

  // Read for its messages (mode 1), a reply is the login's or a keep-alive's,
  // already read for everything else: only what a message lacks is logged.
  const bool messagesOnly = mode == 1;
  const auto complain = [messagesOnly](const char* text) {
    if (!messagesOnly) LogErrorText(text);
  };
  TiXmlElement* response = m_pDoc->FirstChildElement("response");
  if (!response) {
    complain("协议包有异常，缺少 response 节点");
    return 1;
  }
  if (!ChildText(response, "result", m_strResult)) complain("协议包有异常，缺少 return 结点");
  if (!ChildText(response, "code", m_strCode)) complain("协议包有异常，缺少 code 节点");
  if (!ChildText(response, "sid", m_strSid)) complain("协议包有异常，缺少 sessionid 节点");
  if (!ChildText(response, "remark", m_strRemark)) complain("协议包有异常，缺少 remark 节点");
  if (TiXmlElement* user = response->FirstChildElement("user")) ChildText(user, "name", m_strUserName);

  if (TiXmlElement* datas = response->FirstChildElement("datas")) {
    TiXmlElement* data = datas->FirstChildElement("data");
    if (!data) complain("协议包有异常，缺少data 节点");
    // The first `data` and every later sibling element, whatever its name.
    for (; data; data = data->NextSiblingElement()) {
      if (mode == 0) {
        ParseDataItems(data);
      } else if (mode == 1 && IsMessage(data)) {
        ParseMessage(data);
      }
    }
  } else {
    complain("协议包有异常，缺少 datas 节点");
  }

  if (TiXmlElement* setting = response->FirstChildElement("setting")) {
    if (TiXmlElement* serverUrlInfo = setting->FirstChildElement("ServerUrlInfo")) ParseServerUrlInfo(serverUrlInfo);
  } else {
    complain("协议包有异常，缺少 setting 节点");
  }
  if (TiXmlElement* upgrade = response->FirstChildElement("upgrade")) ParseUpgrade(upgrade);
  return 1;
}

void CXmlTask::ParseDataItems(TiXmlElement* data) {
  TiXmlElement* item = data->FirstChildElement();
  if (!item) {
    LogErrorText("协议包有异常，data 缺少数据！");
    return;
  }
  for (; item; item = item->NextSiblingElement()) {
    DATA_ITEM_INFO info;
    try {
      info.name = item->Value();
      info.value = ElementText(item);
    } catch (const std::bad_alloc&) {
      LogErrorText("协议包有异常，account 数据获取失败");
    }
    m_listItems.push_back(std::move(info));
  }
}

void CXmlTask::ParseMessage(TiXmlElement* data) { HandOverNews(ReadMessage(data)); }

std::vector<NEWS_MESSAGE> ReadReplyMessages(const std::string& xml) {
  std::vector<NEWS_MESSAGE> messages;
  if (!platform::XmlWithinLimits(xml)) {
    LogErrorText("消息报文超出限制，已丢弃");
    return messages;
  }
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  TiXmlElement* response = document.FirstChildElement("response");
  TiXmlElement* datas = response ? response->FirstChildElement("datas") : nullptr;
  // The first `data` and every later sibling element, as the parser walks them.
  for (TiXmlElement* data = datas ? datas->FirstChildElement("data") : nullptr; data; data = data->NextSiblingElement())
    if (IsMessage(data)) messages.push_back(ReadMessage(data));
  return messages;
}

void CXmlTask::ParseServerUrlInfo(TiXmlElement* serverUrlInfo) {
  static constexpr const char* kNames[] = {"FirstLabel",      "FirstLink",     "QueryLink",    "GetMenuUrl",
                                           "MailLabelPdfUrl", "MailImportUrl", "SessionMsgUrl"};
  std::string urls[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i) ChildText(serverUrlInfo, kNames[i], urls[i]);
  // Empty texts keep the addresses the settings already hold.
  COptionCtrl optionCtrl;
  optionCtrl.SetServerUrlInfo(urls[0].c_str(), urls[1].c_str(), urls[2].c_str(), urls[3].c_str(), urls[4].c_str(),
                              urls[5].c_str(), urls[6].c_str());
}

void CXmlTask::ParseUpgrade(TiXmlElement* upgrade) {
  ChildText(upgrade, "url", m_strUpgradeUrl);
  ChildText(upgrade, "type", m_strUpgradeType);
  ChildText(upgrade, "version", m_strUpgradeVersion);
}
