#pragma once
// CNewsInterface: the message component's one entry point for the host, a
// process-wide singleton. Get it with GetInstance before each call; delete it
// once at exit. Everything runs on the host's GUI thread. Newsdesk answers only
// with WM_SHOW_MESSAGE (lParam a CNewsItem*, valid until the send returns) to
// the window given to InitNewsInterface. Texts are code page 936.

#include <cstdint>
#include <mutex>
#include <string>

#include "NewsdeskExport.h"

namespace platform::gui {
class MessageTarget;
}

namespace newsdesk {
// WM_USER + 900; the host names it in its own message table too.
inline constexpr unsigned WM_SHOW_MESSAGE = 0x0400 + 900;
}  // namespace newsdesk

class NEWSDESK_EXPORT CNewsInterface {
 public:
  CNewsInterface(const CNewsInterface&) {}
  CNewsInterface& operator=(const CNewsInterface&) { return *this; }
  // Tears the library's state down and clears the singleton.
  virtual ~CNewsInterface();

  static CNewsInterface* GetInstance();

  // 1 when queued and stored; 0 for a missing or empty title, content,
  // reader, class path or time, a "web" message without url, or before
  // InitNewsInterface. Null texts count as empty.
  int AddNews(int type, const char* title, const char* content, const char* reader, const char* url,
              const char* classPath, const char* time);
  // Makes the windows and the store once; 1. A second call changes nothing.
  int InitNewsInterface(const char* dbPath, const char* account, platform::gui::MessageTarget* owner);
  void SetUser(const char* account);
  // The messages added between these (one reply's) go into the store in one
  // transaction, written a slice at a time while the GUI thread runs on.
  void BeginNewsBatch();
  void EndNewsBatch();
  // 1 when the tip was visible and is now hidden.
  int HideNewsTip();
  void ShowNewsTip();
  int ShowRecord();
  // Around the host's lock: hides the record dialog, 1 when it was visible;
  // shows it again as it was, without reloading.
  int HideRecord();
  void RestoreRecord();
  // While held (the host is locked), arriving messages are queued and stored
  // but the tip does not show; releasing shows it when one arrived.
  void HoldNewsTip(bool hold);

  // "%8X%4X%4X%2X%2X%2X%2X%2X%2X%2X%2X": 32 characters, blank-padded.
  static std::string FormatNewsId(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                                  const std::uint8_t data4[8]);

 private:
  CNewsInterface() = default;
  static int VerifyPStr(const char* text);

  static CNewsInterface* singelNewsInterface;
  static std::mutex m_lock;
};
