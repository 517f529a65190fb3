// The import worker with the real file dialog (Qt's dialog runs threads of
// its own that ThreadSanitizer, without an instrumented Qt, cannot follow).
#include <QLineEdit>

#include "ImportWorkerFixture.h"

namespace importtest {
namespace {

// Without a handler the real dialog opens on the GUI thread, without
// modality: the program's windows stay usable while the worker waits.
TEST_F(ImportWorker, TheRealDialogLeavesTheProgramUsable) {
  const std::string path = sheettest::WriteSheet(
      m_folder, "orders.xls", sheettest::XmlWorkbook(sheettest::XmlRows({{"运单号"}, {}, {"YT1"}})));
  QWidget mainWindow;
  mainWindow.show();
  ASSERT_TRUE(platform::gui::StartWorker([this] {
      ImportOrderThreadProc(host);
      host.ended = true;
    }));
  QFileDialog* dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(mainWindow.isEnabled());
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Data Files (*.xls)")});
  // The user types the whole path into the name box, which has the keyboard
  // once the dialog is up, and presses Open. (selectFile() leaves a box with
  // the focus untouched, so Open would find nothing chosen.)
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setText(QString::fromStdString(path));
  ASSERT_EQ(dialog->selectedFiles(), QStringList{QString::fromStdString(path)});
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's open button does
  ASSERT_TRUE(PumpUntil([this] { return host.ended.load(); })) << ::testing::PrintToString(host.Calls());
  const auto calls = host.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "done"), calls.end());
}

// Exit while the dialog is open: the worker gives up waiting, clears the
// flag and is joined.
TEST_F(ImportWorker, ExitWhileTheDialogIsOpenEndsTheWorker) {
  ASSERT_TRUE(platform::gui::StartWorker([this] {
      ImportOrderThreadProc(host);
      host.ended = true;
    }));
  QFileDialog* dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  platform::gui::ShutDownWorkers();
  EXPECT_EQ(host.importing, 0);
  EXPECT_EQ(platform::gui::WorkerCount(), 0);
  dialog->reject();
  platform::gui::AllowWorkers();
}

}  // namespace
}  // namespace importtest
