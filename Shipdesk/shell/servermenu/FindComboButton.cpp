#include "FindComboButton.h"

#include <QKeyEvent>
#include <QPalette>

#include "platform/gui/QtText.h"

using platform::gui::AnsiToQString;
using platform::gui::QStringToAnsi;

namespace {

const QColor kPromptColour(201, 201, 201);

}  // namespace

CFindComboEdit::CFindComboEdit(CFindComboButton* owner) : QLineEdit(owner) {
  setObjectName(QString::number(kControlId));
  setMaxLength(kMaxChars);
  setPlaceholderText(QStringLiteral("请输入运单号"));
  QPalette colours = palette();
  colours.setColor(QPalette::PlaceholderText, kPromptColour);
  setPalette(colours);
}

void CFindComboEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

CFindComboButton::CFindComboButton(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  m_pFindEdit = new CFindComboEdit(this);
  setLineEdit(m_pFindEdit);
  // The history is kept by AddToHistory alone: no entry is added on Enter,
  // no typed text is completed from the list, and leaving the edit chooses
  // no entry (only the list and the arrow keys do).
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  disconnect(m_pFindEdit, &QLineEdit::editingFinished, this, nullptr);
  setToolTip(QStringLiteral("运单查询"));
  setMinimumContentsLength(CFindComboEdit::kMaxChars);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  connect(m_pFindEdit, &QLineEdit::returnPressed, this, [this] {
    if (m_handler) m_handler(this, kCommandEnter);
  });
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
    if (m_handler) m_handler(this, kCommandSelChange);
  });
}

BOOL CFindComboButton::HasFocus() const { return m_pFindEdit->hasFocus() ? TRUE : FALSE; }

CString CFindComboButton::GetText() const { return QStringToAnsi(currentText()); }

CString CFindComboButton::GetHistoryEntry(int index) const { return QStringToAnsi(itemText(index)); }

void CFindComboButton::AddToHistory(const CString& text) {
  if (text.empty()) return;
  for (int i = 0; i < count(); ++i) {
    if (GetHistoryEntry(i) == text) {
      removeItem(i);
      break;
    }
  }
  insertItem(0, AnsiToQString(text));
  setCurrentIndex(0);
}
