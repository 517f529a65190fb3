#pragma once
// CXmlTask: reads one XML reply of the company's services (code page 936
// text) in its constructor: the result, code, session id, remark, user name
// and upgrade texts, the data items (mode 0) or the messages (mode 1, handed
// to the message component), and the reply's service addresses, which go to
// the settings in memory. Every missing part is logged at level 1; read for
// its messages (mode 1), a reply was already read for the rest, so only what
// a message lacks is logged then.

#include <list>
#include <string>
#include <vector>

#include "NewsHandoff.h"

class TiXmlDocument;
class TiXmlElement;

// The messages of a reply as mode 1 reads them (what a message lacks is
// logged), and nothing else: no settings, no hand-over. Any thread; a reply
// over the XML limits gives none.
std::vector<NEWS_MESSAGE> ReadReplyMessages(const std::string& xml);

struct DATA_ITEM_INFO {
  std::string name;
  std::string value;
};

class CXmlTask {
 public:
  CXmlTask(std::string xml, int mode);
  ~CXmlTask();
  CXmlTask(const CXmlTask&) = delete;
  CXmlTask& operator=(const CXmlTask&) = delete;

  std::string GetResult() { return m_strResult; }
  std::string GetSessionId() { return m_strSid; }
  std::string GetUserName() { return m_strUserName; }
  std::string GetRemark() { return m_strRemark; }
  std::string GetUpgradeUrl() { return m_strUpgradeUrl; }
  std::string GetUpgradeType() { return m_strUpgradeType; }
  // The value of the first item of exactly that name; "" when none.
  std::string GetValue(std::string name);

  int Parse(std::string xml, int mode);
  void ParseServerUrlInfo(TiXmlElement* serverUrlInfo);
  void ParseUpgrade(TiXmlElement* upgrade);

 private:
  void ParseDataItems(TiXmlElement* data);
  void ParseMessage(TiXmlElement* data);

  TiXmlDocument* m_pDoc;
  std::string m_strResult;
  std::string m_strCode;
  std::string m_strSid;
  std::string m_strRemark;
  std::string m_strUserName;
  std::string m_strUpgradeUrl;
  std::string m_strUpgradeType;
  std::string m_strUpgradeVersion;
  std::list<DATA_ITEM_INFO> m_listItems;
  std::list<DATA_ITEM_INFO>::iterator m_itCursor;
};
