#include "HotKeys.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "Logger.h"
#include "platform/CodePage.h"

namespace {

constexpr UINT kVkF1 = 0x70;
constexpr UINT kVkF24 = 0x87;

// Windows virtual-key codes with a counterpart on every keyboard; 0 for the rest.
int QtKeyOf(UINT vk) {
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= kVkF1 && vk <= kVkF24) return Qt::Key_F1 + static_cast<int>(vk - kVkF1);
  if (vk >= 0x60 && vk <= 0x69) return (Qt::Key_0 + static_cast<int>(vk - 0x60)) | Qt::KeypadModifier;
  switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    default: return 0;
  }
}

}  // namespace

int DecimalValue(const char* text) {
  if (!text) return 0;
  const long long value = std::strtoll(text, nullptr, 10);  // saturates at the 64-bit ends
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

BOOL ParseHotKey(const char* text, UINT& modifiers, UINT& key, CLogger* log) {
  const std::string hotKey = text ? text : "";
  const std::size_t plus = hotKey.find('+');
  if (plus == std::string::npos) {
    modifiers = 0;
    key = static_cast<UINT>(DecimalValue(hotKey.c_str()));
    return TRUE;
  }
  const int modifier = DecimalValue(hotKey.substr(0, plus).c_str());
  switch (modifier) {
    case 16: modifiers = MOD_SHIFT; break;
    case 17: modifiers = MOD_CONTROL; break;
    case 18: modifiers = MOD_ALT; break;
    default:
      if (log) log->LogLevel(1, platform::Utf8ToAnsiText("%d为系统不支持的热键码！").c_str(), modifier);
      return FALSE;
  }
  key = static_cast<UINT>(DecimalValue(hotKey.c_str() + plus + 1));
  return TRUE;
}

QKeySequence HotKeySequence(UINT modifiers, UINT key) {
  const int qtKey = QtKeyOf(key);
  if (qtKey == 0) return {};
  const bool commandKey = (modifiers & (MOD_CONTROL | MOD_ALT)) != 0;
  if (!commandKey && !(key >= kVkF1 && key <= kVkF24)) return {};
  int combined = qtKey;
  if (modifiers & MOD_CONTROL) combined |= Qt::ControlModifier;
  if (modifiers & MOD_ALT) combined |= Qt::AltModifier;
  if (modifiers & MOD_SHIFT) combined |= Qt::ShiftModifier;
  return QKeySequence(combined);
}
