#pragma once
// CRichEditCtrlGS: the record dialog's read-only formatted text: appended
// texts with colour, size, face and link effect, links that carry a key, and a
// small context menu of which only Copy (with a selection) and Select All are
// enabled. Every text is inserted as plain characters with a character
// format, never parsed as markup, so server text shows as it is written.

#include <QTextBrowser>

#include <functional>
#include <string>

#include "platform/gui/ColorRef.h"

class QMenu;

inline constexpr int ID_RICH_UNDO = 1225;
inline constexpr int ID_RICH_CUT = 1226;
inline constexpr int ID_RICH_COPY = 1227;
inline constexpr int ID_RICH_PASTE = 1228;
inline constexpr int ID_RICH_CLEAR = 1229;
inline constexpr int ID_RICH_SELECTALL = 1230;
inline constexpr int ID_RICH_SETFONT = 1231;

class CRichEditCtrlGS : public QTextBrowser {
 public:
  explicit CRichEditCtrlGS(QWidget* parent = nullptr);

  // 1 when the whole selection has the effect, 0 when none of it does, -1
  // when mixed.
  int IsSelectionBold() const;
  int IsSelectionLink() const;
  // A uniform selection is inverted; a mixed one gets the effect.
  void ToggleSelectionBold();
  void ToggleSelectionLink();
  void AlignLeft();
  void AlignCenter();

  // Appends code page 936 text at the end: 9 points plus one per size step,
  // face "宋体" when none is given; scrolls to it.
  void AppendText(const std::string& text, platform::gui::COLORREF color, int sizeStep, bool link,
                  const char* face);
  // Replaces the selection by `text` as an 11-point black link whose key is
  // `key` (both code page 936).
  void InsertLink(const std::string& text, const std::string& key);

  // Called with the key of a link when the left button goes down on it.
  void SetLinkHandler(std::function<void(const std::string& key)> handler) { m_linkHandler = std::move(handler); }
  // The key of the link at a viewport position, or empty.
  std::string LinkKeyAt(const QPoint& viewportPos) const;

  // The context menu as it would show now; the caller owns it. Each action
  // carries its command id as data.
  QMenu* BuildContextMenu();
  void OnCommand(int id);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int SelectionEffect(bool (*has)(const QTextCharFormat&)) const;
  void OnSelectFont();

  std::function<void(const std::string&)> m_linkHandler;
};
