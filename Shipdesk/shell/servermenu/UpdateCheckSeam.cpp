#include "UpdateCheckSeam.h"

#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"

namespace {

VersionCheckCommand& Installed() {
  static VersionCheckCommand command;
  return command;
}

}  // namespace

VersionCheckCommand SetVersionCheckCommand(VersionCheckCommand command) {
  VersionCheckCommand previous = Installed();
  Installed() = std::move(command);
  return previous;
}

void RunVersionCheckCommand() {
  if (const VersionCheckCommand& command = Installed()) {
    command();
  } else {
    platform::gui::AfxMessageBox(platform::Utf8ToAnsiText("未检测到新版本"));
  }
}
