#pragma once
// Message boxes in the class library's manner: the caption is the application
// title, the buttons and icon come from the Windows MB_* flags, the answer is
// the Windows ID* value. Texts are code page 936 bytes.
//
// Tests install a handler that answers instead of a modal box, so no test ever
// waits on a window nobody will click.

#include <functional>
#include <string>

class QWidget;

namespace platform::gui {

// Buttons.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
  std::string text;     // code page 936
  std::string caption;  // code page 936
  unsigned type = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// The application title, the caption of every box (code page 936).
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// Shows a modal box (or asks the installed handler) on the GUI thread.
// A box that asks only for OK and names no icon carries the exclamation icon.
int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type);
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);

// Installs a handler that answers instead of showing a box; an empty one
// restores the real boxes. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform::gui
