#pragma once
// CNewsDlg: the modeless dialog 341 "提示消息" that shows one server message
// of the presentation type "dialog": its title on the title line 1031 and its
// content, as plain read-only text, in 1032. Closing only hides it. Texts
// are shown cut to what a window can show; the message itself stays whole.

#include <QDialog>
#include <QRect>

#include <string>

class QPushButton;
class QTextEdit;

inline constexpr int IDD_NEWS_DIALOG = 341;
inline constexpr int IDC_NEWS_TITLE = 1031;
inline constexpr int IDC_NEWS_MESSAGE = 1032;

class CNewsDlg : public QDialog {
 public:
  explicit CNewsDlg(QWidget* parent = nullptr);

  // Builds the controls from the template (OnInitDialog); once.
  void Create();
  // Code page 936 texts; the server's text is never taken as markup.
  void SetTitle(const std::string& title);
  void SetMessage(const std::string& text);
  // The dialog's caption (code page 936).
  void SetCaption(const std::string& caption);

  // Hidden, it remembers its last normal size and position; shown again, it
  // comes back there.
  void setVisible(bool visible) override;

  QPushButton* TitleLine() const { return m_title; }
  QTextEdit* MessageEdit() const { return m_editMessage; }
  QPushButton* CloseButton() const { return m_close; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout(bool capture);

  QTextEdit* m_editMessage = nullptr;
  QPushButton* m_title = nullptr;
  QPushButton* m_close = nullptr;
  std::string m_strMessage;
  QRect m_lastNormal;
  // Margins from the client rectangle, captured once.
  struct {
    int titleLeft = 0, titleRight = 0, titleTop = 0, titleHeight = 0;
    int textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    int closeWidth = 0, closeHeight = 0, closeRight = 0, closeBottom = 0;
  } m_layout;
};
