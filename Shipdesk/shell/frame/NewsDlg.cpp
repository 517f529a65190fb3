#include "NewsDlg.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>

#include "NewsDisplayText.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/QtText.h"

CNewsDlg::CNewsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("提示消息"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  platform::gui::SetDlgCtrlID(this, IDD_NEWS_DIALOG);
}

void CNewsDlg::Create() {
  if (m_editMessage) return;
  const QFont font = platform::gui::DialogFont();
  setFont(font);
  const platform::gui::DialogBaseUnits base = platform::gui::GetDialogBaseUnits(font);
  resize(platform::gui::MapDialogSize(QSize(317, 183), base));

  m_close = new QPushButton(QString::fromUtf8("关闭(&C)"), this);
  m_close->setGeometry(platform::gui::MapDialogRect({260, 165, 50, 14}, base));
  platform::gui::SetDlgCtrlID(m_close, 2);
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

  m_title = new QPushButton(QStringLiteral("title"), this);
  m_title->setGeometry(platform::gui::MapDialogRect({1, 1, 314, 15}, base));
  m_title->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
  platform::gui::SetDlgCtrlID(m_title, IDC_NEWS_TITLE);

  m_editMessage = new QTextEdit(this);
  m_editMessage->setGeometry(platform::gui::MapDialogRect({2, 16, 312, 145}, base));
  m_editMessage->setReadOnly(true);
  m_editMessage->setAcceptRichText(false);
  m_editMessage->setUndoRedoEnabled(false);
  platform::gui::SetDlgCtrlID(m_editMessage, IDC_NEWS_MESSAGE);
  // The default format: bold blue "Fixedsys" at 225 twips.
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setForeground(QColor(0, 0, 255));
  format.setFontPointSize(225 / 20.0);
  format.setFontFamilies({QStringLiteral("Fixedsys"), QStringLiteral("monospace")});
  m_editMessage->setCurrentCharFormat(format);
  QFont editFont(QStringLiteral("monospace"));
  editFont.setPointSizeF(225 / 20.0);
  editFont.setBold(true);
  m_editMessage->document()->setDefaultFont(editFont);
  m_editMessage->setTextColor(QColor(0, 0, 255));

  Layout(true);
  Layout(false);
}

void CNewsDlg::SetTitle(const std::string& title) {
  if (m_title)
    m_title->setText(platform::gui::AnsiToQString(newsdesk::CutForDisplay(title, newsdesk::kDisplayLineBytes)));
}

void CNewsDlg::SetCaption(const std::string& caption) {
  setWindowTitle(platform::gui::AnsiToQString(newsdesk::CutForDisplay(caption, newsdesk::kDisplayLineBytes)));
}

void CNewsDlg::SetMessage(const std::string& text) {
  m_strMessage = text;
  if (!m_editMessage) return;
  const QTextCharFormat format = m_editMessage->currentCharFormat();
  // Plain characters only, never markup; and only a window's worth of them,
  // since the control lays out all it is given.
  m_editMessage->setPlainText(
      platform::gui::AnsiToQString(newsdesk::CutForDisplay(m_strMessage, newsdesk::kDisplayTextBytes)));
  QTextCursor all(m_editMessage->document());
  all.select(QTextCursor::Document);
  all.mergeCharFormat(format);
  m_editMessage->setCurrentCharFormat(format);
}

void CNewsDlg::Layout(bool capture) {
  const int w = width(), h = height();
  if (capture) {
    const QRect title = m_title->geometry(), text = m_editMessage->geometry(), close = m_close->geometry();
    m_layout = {title.left(), w - (title.right() + 1), title.top(), title.height(),
                text.left(),  text.top(),             w - (text.right() + 1), h - (text.bottom() + 1),
                close.width(), close.height(),        w - (close.right() + 1), h - (close.bottom() + 1)};
    return;
  }
  m_title->setGeometry(m_layout.titleLeft, m_layout.titleTop, w - m_layout.titleRight - m_layout.titleLeft,
                       m_layout.titleHeight);
  m_editMessage->setGeometry(m_layout.textLeft, m_layout.textTop, w - m_layout.textRight - m_layout.textLeft,
                             h - m_layout.textBottom - m_layout.textTop);
  m_close->setGeometry(w - m_layout.closeRight - m_layout.closeWidth, h - m_layout.closeBottom - m_layout.closeHeight,
                       m_layout.closeWidth, m_layout.closeHeight);
  update();
}

void CNewsDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (m_editMessage) Layout(false);
}

void CNewsDlg::setVisible(bool visible) {
  if (!visible && isVisible()) {
    m_lastNormal = normalGeometry();
  } else if (visible && !isVisible() && m_lastNormal.isValid()) {
    // Back where the user last left it: without a position of its own the
    // dialog would be centred on the frame again at every show.
    setGeometry(m_lastNormal);
  }
  QDialog::setVisible(visible);
}
