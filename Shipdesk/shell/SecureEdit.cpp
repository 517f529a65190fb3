#include "SecureEdit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "platform/gui/QtText.h"

namespace {

constexpr QChar kStar = u'*';

// Where one edit of the user changed the field: the stars kept in front,
// the stars kept behind, and what was typed between them.
struct Splice {
  int front;
  int back;
};

// The field showed `shownBefore` stars and now shows `shown` with the caret at
// `caret`. An edit (typing, an input-method commit, Backspace, Delete,
// replacing a selection) leaves the caret right after what it inserted, so the
// stars behind the caret are the ones kept behind. The kept front is at most
// the leading stars of the new text and never reaches past the old stars that
// were not kept behind; where a typed "*" leaves it ambiguous, the selection
// start before the edit decides.
Splice FindSplice(int shownBefore, const QString& shown, int caret, int editStart) {
  const int length = static_cast<int>(shown.size());
  int leading = 0;
  while (leading < length && shown[leading] == kStar) ++leading;
  int trailing = 0;
  while (trailing < length && shown[length - 1 - trailing] == kStar) ++trailing;

  int back = length - caret;
  if (back < 0 || back > trailing || back > shownBefore) back = std::min(trailing, shownBefore);
  const int maxFront = std::min({leading, length - back, shownBefore - back});
  const int front = editStart >= 0 ? std::clamp(editStart, 0, maxFront) : maxFront;
  return {front, back};
}

// Code page 936 characters are one byte, or two behind a lead byte 0x81..0xFE.
std::size_t CharacterWidth(const CString& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return (lead >= 0x81 && lead <= 0xFE && at + 1 < text.size()) ? 2 : 1;
}

// The start of the character that holds byte `at` (the text's end for an
// offset past it), and the end of that character.
std::size_t FloorToCharacter(const CString& text, std::size_t at) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t width = CharacterWidth(text, start);
    if (start + width > at) break;
    start += width;
  }
  return start;
}

std::size_t CeilToCharacter(const CString& text, std::size_t at) {
  const std::size_t start = FloorToCharacter(text, at);
  return start == at || start >= text.size() ? start : start + CharacterWidth(text, start);
}

}  // namespace

CSecureEdit::CSecureEdit(QWidget* parent) : QLineEdit(parent) {
  // Dropped text would be a paste by other means.
  setAcceptDrops(false);
  connect(this, &QLineEdit::textChanged, this, [this] { OnEnUpdate(); });
}

CSecureEdit::~CSecureEdit() = default;

void CSecureEdit::PreSubclassWindow() { setEchoMode(QLineEdit::Normal); }

void CSecureEdit::SetRealText(const CString& text) {
  m_strRealText = text.substr(0, FloorToCharacter(text, static_cast<std::size_t>(maxLength())));
  WriteStars(static_cast<int>(m_strRealText.size()));
}

void CSecureEdit::OnEnUpdate() {
  if (m_bWritingStars) return;  // our own stars: the real text is current
  const QString shown = text();
  const Splice splice = FindSplice(m_nShownLength, shown, cursorPosition(), m_nEditStart);
  const QString typed = shown.mid(splice.front, shown.size() - splice.front - splice.back);
  CString inserted = platform::gui::QStringToAnsi(typed);

  // Each star is one byte, but the password is made of characters: an edit
  // that cuts into a two-byte character takes the whole character, and
  // typing between its two stars goes in front of it.
  const std::size_t size = m_strRealText.size();
  const std::size_t start = FloorToCharacter(m_strRealText, static_cast<std::size_t>(splice.front));
  const std::size_t deletedEnd = size - static_cast<std::size_t>(splice.back);
  const std::size_t end =
      deletedEnd > static_cast<std::size_t>(splice.front) ? CeilToCharacter(m_strRealText, deletedEnd) : start;

  // The field holds at most maxLength() stars, so the real text at most as
  // many bytes: what does not fit is not taken, as a full field takes no more.
  const std::size_t kept = start + (size - end);
  const std::size_t limit = static_cast<std::size_t>(maxLength());
  inserted.resize(FloorToCharacter(inserted, limit - std::min(kept, limit)));

  m_strRealText = m_strRealText.substr(0, start) + inserted + m_strRealText.substr(end);
  WriteStars(static_cast<int>(start + inserted.size()));
}

void CSecureEdit::WriteStars(int caret) {
  m_nShownLength = static_cast<int>(m_strRealText.size());
  m_bWritingStars = true;
  setText(QString(m_nShownLength, kStar));
  setCursorPosition(caret);
  m_bWritingStars = false;
}

void CSecureEdit::RememberEditStart() { m_nEditStart = hasSelectedText() ? selectionStart() : cursorPosition(); }

void CSecureEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    return;
  }
  RememberEditStart();
  QLineEdit::keyPressEvent(event);
  m_nEditStart = -1;
}

void CSecureEdit::inputMethodEvent(QInputMethodEvent* event) {
  RememberEditStart();
  QLineEdit::inputMethodEvent(event);
  m_nEditStart = -1;
}

void CSecureEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void CSecureEdit::mouseReleaseEvent(QMouseEvent* event) {
  // On X11 the middle button pastes the selection.
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}
