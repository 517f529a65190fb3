#include "RichEditCtrlGS.h"

#include <QContextMenuEvent>
#include <QFontDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/gui/QtText.h"

using platform::gui::AnsiToQString;

namespace {

// The link key travels in the anchor as "#key#key"; the key is what follows
// the last "#".
QString LinkHref(const QString& key) { return QLatin1Char('#') + key + QLatin1Char('#') + key; }

bool IsBold(const QTextCharFormat& format) { return format.fontWeight() >= QFont::Bold; }
bool IsLink(const QTextCharFormat& format) { return format.isAnchor(); }

double PointSize(int sizeStep) { return (180 + 20 * sizeStep) / 20.0; }

}  // namespace

CRichEditCtrlGS::CRichEditCtrlGS(QWidget* parent) : QTextBrowser(parent) {
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
}

int CRichEditCtrlGS::SelectionEffect(bool (*has)(const QTextCharFormat&)) const {
  const QTextCursor selection = textCursor();
  if (!selection.hasSelection()) return has(currentCharFormat()) ? 1 : 0;
  const int start = selection.selectionStart(), end = selection.selectionEnd();
  bool any = false, all = true;
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.position() + fragment.length() <= start || fragment.position() >= end) continue;
      if (has(fragment.charFormat())) {
        any = true;
      } else {
        all = false;
      }
    }
  }
  if (!any) return 0;
  return all ? 1 : -1;
}

int CRichEditCtrlGS::IsSelectionBold() const { return SelectionEffect(IsBold); }
int CRichEditCtrlGS::IsSelectionLink() const { return SelectionEffect(IsLink); }

void CRichEditCtrlGS::ToggleSelectionBold() {
  QTextCharFormat format;
  format.setFontWeight(IsSelectionBold() == 1 ? QFont::Normal : QFont::Bold);
  textCursor().mergeCharFormat(format);
}

void CRichEditCtrlGS::ToggleSelectionLink() {
  QTextCharFormat format;
  const bool on = IsSelectionLink() != 1;
  format.setAnchor(on);
  format.setFontUnderline(on);
  if (!on) format.setAnchorHref(QString());
  textCursor().mergeCharFormat(format);
}

void CRichEditCtrlGS::AlignLeft() {
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignLeft);
  textCursor().mergeBlockFormat(format);
}

void CRichEditCtrlGS::AlignCenter() {
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignHCenter);
  textCursor().mergeBlockFormat(format);
}

void CRichEditCtrlGS::AppendText(const std::string& text, platform::gui::COLORREF color, int sizeStep, bool link,
                                 const char* face) {
  QTextCharFormat format;
  format.setForeground(platform::gui::ToQColor(color));
  format.setFontPointSize(PointSize(sizeStep));
  format.setFontFamilies({face ? AnsiToQString(face) : QString::fromUtf8("宋体")});
  if (link) {
    format.setAnchor(true);
    format.setFontUnderline(true);
  }
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // CR LF is one paragraph break here, as in the rich edit control.
  QString characters = AnsiToQString(text);
  characters.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  cursor.insertText(characters, format);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void CRichEditCtrlGS::InsertLink(const std::string& text, const std::string& key) {
  QTextCharFormat format;
  format.setForeground(Qt::black);
  format.setFontPointSize(11);
  format.setAnchor(true);
  format.setAnchorHref(LinkHref(AnsiToQString(key)));
  format.setFontUnderline(true);
  QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  cursor.insertText(AnsiToQString(text), format);
  cursor.setPosition(start, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

std::string CRichEditCtrlGS::LinkKeyAt(const QPoint& viewportPos) const {
  const QString href = anchorAt(viewportPos);
  const qsizetype hash = href.lastIndexOf(QLatin1Char('#'));
  if (hash < 0) return {};
  return platform::gui::QStringToAnsi(href.mid(hash + 1));
}

QMenu* CRichEditCtrlGS::BuildContextMenu() {
  auto* menu = new QMenu(this);
  auto add = [menu](int id, const char* text, bool enabled) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    action->setEnabled(enabled);
  };
  add(ID_RICH_UNDO, "&Undo", false);
  menu->addSeparator();
  add(ID_RICH_CUT, "&Cut", false);
  add(ID_RICH_COPY, "C&opy", textCursor().hasSelection());
  add(ID_RICH_PASTE, "&Paste", false);
  add(ID_RICH_CLEAR, "C&lear", false);
  menu->addSeparator();
  add(ID_RICH_SELECTALL, "Select &All", true);
  menu->addSeparator();
  add(ID_RICH_SETFONT, "Select &Font", false);
  return menu;
}

void CRichEditCtrlGS::OnCommand(int id) {
  switch (id) {
    case ID_RICH_COPY: copy(); break;
    case ID_RICH_SELECTALL: selectAll(); break;
    case ID_RICH_SETFONT: OnSelectFont(); break;
    // The control is read-only: undo, cut, paste and clear change nothing.
    default: break;
  }
}

void CRichEditCtrlGS::OnSelectFont() {
  QTextCursor cursor = textCursor();
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, cursor.charFormat().font(), this);
  if (!chosen) return;
  if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
  QTextCharFormat format;
  format.setFont(font);
  cursor.mergeCharFormat(format);
}

void CRichEditCtrlGS::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QMenu* menu = BuildContextMenu();
  QAction* chosen = menu->exec(event->globalPos());
  const int id = chosen ? chosen->data().toInt() : 0;
  delete menu;
  if (id) OnCommand(id);
}

void CRichEditCtrlGS::mousePressEvent(QMouseEvent* event) {
  // A link acts when the left button goes down on it; the click then goes
  // on to the text as any other. Nothing is opened here: the owner decides
  // what a link does.
  const std::string key = event->button() == Qt::LeftButton ? LinkKeyAt(event->position().toPoint()) : std::string();
  if (!key.empty() && m_linkHandler) {
    const QPointer<CRichEditCtrlGS> self(this);
    m_linkHandler(key);
    if (!self) return;
  }
  QTextBrowser::mousePressEvent(event);
}
