// The options dialog as a user meets it: the template, the minutes' list,
// the port check, and the values going through the settings file and back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OptionCtrl.h"
#include "OptionDialog.h"
#include "OptionTestFixture.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/IPAddressCtrl.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/QtText.h"
#include "Screenshots.h"

namespace {

using namespace platform::gui;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The tests write this file before a load and read it back after applying, so the name must be the
// one the settings code itself opens.
constexpr char kFile[] = "FvOption.cfg";
// Kept in UTF-8 like the source; the box's text arrives in the ANSI code page, so it goes through
// Ansi() before it is compared.
const char* const kPortMessage = "端口号范围只能是 0－65535";

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// Message boxes are recorded in `boxes` instead of being shown, so a test can press a button that
// raises one and go on to check its text.
class OptionDialogTest : public OptionTest {
 protected:
  // The base class goes first, because the path is built from its folder. The handler answers IDOK
  // at once, so a message box never waits for a user.
  void SetUp() override {
    OptionTest::SetUp();
    COptionCtrl().SetPathInfo((folder.path() / "Shipdesk").c_str());
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
  }
  // The handler holds a pointer to this fixture, so it is taken away before the fixture is gone.
  void TearDown() override {
    SetMessageBoxHandler({});
    OptionTest::TearDown();
  }

  // Shows the dialog as the options command fills it.
  void Open(COptionDialog& dialog) {
    // The order matters: the dialog's members are filled from the settings first, and OnInitDialog
    // then carries them into the controls. The window is activated so that the focus, which
    // TypeAddress relies on, is real.
    FillOptionDialog(dialog);
    dialog.OnInitDialog();
    dialog.show();
    dialog.activateWindow();
  }
  static QLineEdit* Edit(const COptionDialog& dialog, int id) { return GetDlgItemAs<QLineEdit>(&dialog, id); }
  static QCheckBox* Check(const COptionDialog& dialog, int id) { return GetDlgItemAs<QCheckBox>(&dialog, id); }
  static QComboBox* Minutes(const COptionDialog& dialog) {
    return GetDlgItemAs<QComboBox>(&dialog, COptionDialog::IDC_MINUTE_TO_OFF);
  }
  static CIPAddressCtrl* Address(const COptionDialog& dialog) {
    return GetDlgItemAs<CIPAddressCtrl>(&dialog, COptionDialog::IDC_SERVICE_IP);
  }
  static void Click(const COptionDialog& dialog, int id) {
    QTest::mouseClick(GetDlgItemAs<QPushButton>(&dialog, id), Qt::LeftButton);
  }
  // Sends real key presses, so the box's own input filter applies, which setText would pass by.
  // With the old text selected, the first key replaces it.
  static void TypeInto(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }
  // Types into the address control the way a user does: from its first
  // field, the keys going where the focus goes.
  static void TypeAddress(COptionDialog& dialog, const char* text) {
    // The old address is cleared first, so what is typed is all the control holds. The focused
    // widget is looked up again for every character, because the focus moves from field to field
    // while the address is typed.
    Address(dialog)->ClearAddress();
    Address(dialog)->SetFieldFocus(0);
    for (const char* c = text; *c; ++c) QTest::keyClick(dialog.focusWidget(), *c);
  }
  // The file is given just this one section, so a setting that `optionData` leaves out has to come
  // from the defaults. Its lines bring their own line ends.
  void Load(const std::string& optionData) {
    WriteFileBytes(kFile, "[OptionData]\r\n" + optionData);
    COptionCtrl().LoadOptionFile();
  }
  // The settings as the next start reads them.
  COptionData& Reload() {
    // The reset drops what is held in memory, so the values returned can only come from the file.
    // The path has to be set again after it and before the load.
    OptionTestingResetProcessState();
    COptionCtrl().SetPathInfo((folder.path() / "Shipdesk").c_str());
    COptionCtrl().LoadOptionFile();
    return Data();
  }

  // The texts of the boxes raised so far in this test, in order. A test that loops over cases
  // clears it for each one.
  std::vector<std::string> boxes;
};

TEST_F(OptionDialogTest, TheTemplate) {
  COptionDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("选项"));
  // Positions are listed in dialog units and mapped through the base units of the 8-point dialog
  // font, so the test holds whatever pixel size that font has on the machine.
  const DialogBaseUnits base = GetDialogBaseUnits(DialogFont(8));
  EXPECT_EQ(dialog.size(), MapDialogSize({197, 254}, base));
  struct Control {
    int id;
    const char* text;
    QRect units;
  };
  const Control controls[] = {
      {COptionDialog::IDC_AUTO_RUN, "开机时自动启动", {16, 22, 72, 10}},
      {COptionDialog::IDC_MINI_SIZE_AT_EXIT, "窗口关闭时最小化到托盘", {16, 38, 110, 10}},
      {COptionDialog::IDC_OPTIMIZE, "开启打印优化(注：务必填写正确的服务地址)", {16, 124, 173, 10}},
      {COptionDialog::IDC_ORDER_FILE_SERVER, "", {26, 138, 154, 14}},
      {COptionDialog::IDC_SERVICE_IP, "", {74, 175, 100, 15}},
      {COptionDialog::IDC_SERVICE_PORT, "", {74, 193, 40, 14}},
      {IDOK, "保存", {82, 223, 50, 14}},
      {IDCANCEL, "退出", {136, 223, 50, 14}},
  };
  for (const Control& c : controls) {
    QWidget* control = GetDlgItem(&dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->geometry(), MapDialogRect(c.units, base)) << c.id;
    // A control that is neither a button nor a line edit leaves this empty, which is what the
    // table lists for the address control.
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.id;
  }
  // The order counts as well as the values: other tests pick an item by its index, such as 4 for
  // 15 minutes.
  QStringList items;
  for (int i = 0; i < Minutes(dialog)->count(); ++i) items << Minutes(dialog)->itemText(i);
  EXPECT_EQ(items, QStringList({"0", "1", "5", "10", "15", "30"}));
  QStringList groups;
  // Qt returns the children in the order they were added, so this also fixes the order of the
  // groups.
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
  EXPECT_EQ(groups, QStringList({QString::fromUtf8("开机与退出"), QString::fromUtf8("安全设置"),
                                 QString::fromUtf8("打印优化设置"), QString::fromUtf8("打印服务设置")}));
  EXPECT_TRUE(GetDlgItemAs<QPushButton>(&dialog, IDOK)->isDefault());

  // The port box takes digits only.
  TypeInto(Edit(dialog, COptionDialog::IDC_SERVICE_PORT), "8a0-8b0");
  // The letters and the dash are dropped one key at a time, which leaves 8, 0, 8 and 0.
  EXPECT_EQ(Edit(dialog, COptionDialog::IDC_SERVICE_PORT)->text(), "8080");
}

// Only a stored count the list holds is selected.
TEST_F(OptionDialogTest, TheStoredMinutesSelectTheirItemOrNone) {
  // An index of -1 is the combo box's "nothing selected". A stored 3 matches no item and gives -1,
  // yet saving must leave 3 in the member and not turn it into 0 or the nearest item.
  const struct {
    int minutes;
    int index;
  } cases[] = {{0, 0}, {1, 1}, {5, 2}, {10, 3}, {15, 4}, {30, 5}, {3, -1}, {2, -1}, {100, -1}};
  for (const auto& c : cases) {
    COptionDialog dialog;
    dialog.m_nMinuteToOff = c.minutes;
    dialog.m_strServicePort = "9090";
    dialog.OnInitDialog();
    EXPECT_EQ(Minutes(dialog)->currentIndex(), c.index) << c.minutes;
    // Called directly, without showing the dialog; the port set above is in range, so the port
    // check lets the save through.
    dialog.OnSave();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.minutes;
    EXPECT_EQ(dialog.m_nMinuteToOff, c.minutes) << "saving untouched keeps the count";
  }
}

// 65535 and 65536 are the two sides of the limit. 4294967297 is 2^32 + 1 and would become 1 if it
// were cut to 32 bits, and the long row of nines does not even fit 64 bits. An empty port is
// accepted.
TEST_F(OptionDialogTest, ThePortIsCheckedWithoutOverflow) {
  const struct {
    const char* port;
    bool accepted;
  } cases[] = {{"65535", true},  {"65536", false}, {"", true},     {"0", true},
               {"99999999999999999999999", false}, {"-1", false}, {"4294967297", false}};
  for (const auto& c : cases) {
    // The vector belongs to the fixture, so without this a message from the case before would
    // count against this one.
    boxes.clear();
    COptionDialog dialog;
    // Set through the member and not typed, because the box drops a typed minus sign and "-1"
    // would never reach the check.
    dialog.m_strServicePort = c.port;
    dialog.OnInitDialog();
    dialog.show();
    Click(dialog, IDOK);
    if (c.accepted) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.port;
      EXPECT_FALSE(dialog.isVisible()) << c.port;
      EXPECT_TRUE(boxes.empty()) << c.port;
    } else {
      EXPECT_TRUE(dialog.isVisible()) << c.port << ": the dialog stays open";
      EXPECT_EQ(boxes, std::vector<std::string>{Ansi(kPortMessage)}) << c.port;
      // After a refusal the focus is back in the port box, ready for a correction.
      EXPECT_EQ(dialog.focusWidget(), Edit(dialog, COptionDialog::IDC_SERVICE_PORT)) << c.port;
    }
  }
}

TEST_F(OptionDialogTest, AddressAndPortTexts) {
  const struct {
    const char* text;
    bool parses;
    DWORD address;
  } addresses[] = {{"127.0.0.1", true, 0x7F000001}, {"255.255.255.255", true, 0xFFFFFFFF},
                   {"0.0.0.0", true, 0},            {"printhost.local", false, 0},
                   {"256.1.1.1", false, 0},         {"1.2.3", false, 0},
                   {"1.2.3.4.5", false, 0},         {"1.2.3.4 ", false, 0},
                   {"", false, 0},                  {"0001.2.3.4", false, 0}};
  for (const auto& a : addresses) {
    DWORD value = 0;
    EXPECT_EQ(DottedTextToAddress(a.text, value), a.parses) << a.text;
    if (a.parses) {
      EXPECT_EQ(value, a.address) << a.text;
    }
  }
  // The check reads a leading number: spaces and a plus sign are passed over and reading ends at
  // the first other character, so "80x" counts as 80 and "x" as 0. Leading zeros do not make a
  // number too long. 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits.
  const struct {
    const char* text;
    bool inRange;
  } ports[] = {{"0", true},      {"65535", true},   {"65536", false}, {"", true},       {"  80", true},
               {"+80", true},    {"-0", true},      {"-1", false},    {"80x", true},    {"x", true},
               {"000000000000000000065535", true},  {"18446744073709551617", false}};
  for (const auto& p : ports) EXPECT_EQ(PortTextInRange(p.text), p.inRange) << p.text;
}

// What the user sets is stored in the settings file and comes back on the
// next start; what the user leaves alone stays as it was.
TEST_F(OptionDialogTest, OptionsRoundTripThroughTheSettingsFile) {
  // `stored` is loaded, `edit` plays the user, and the last three fields are what must be found
  // after the reload.
  struct Case {
    const char* name;
    std::string stored;  // the file's "OptionData" section
    std::function<void(COptionDialog&)> edit;
    const char* address;
    int port;
    int minutes;
  };
  const Case cases[] = {
      {"everything changed", "PDFServiceIP=127.0.0.1\r\nPDFServicePort=9090\r\nMinuteToOff=0\r\n",
       [](COptionDialog& dialog) {
         Check(dialog, COptionDialog::IDC_AUTO_RUN)->click();
         Check(dialog, COptionDialog::IDC_MINI_SIZE_AT_EXIT)->click();
         Check(dialog, COptionDialog::IDC_OPTIMIZE)->click();
         // Index 4 is the item "15", the count expected below.
         Minutes(dialog)->setCurrentIndex(4);
         TypeInto(Edit(dialog, COptionDialog::IDC_ORDER_FILE_SERVER), "files.example:8080");
         TypeAddress(dialog, "192.168.1.20");
         TypeInto(Edit(dialog, COptionDialog::IDC_SERVICE_PORT), "9100");
       },
       "192.168.1.20", 9100, 15},
      {"a host name left alone", "PDFServiceIP=printhost.local\r\nPDFServicePort=7000\r\nMinuteToOff=5\r\n",
       [](COptionDialog& dialog) { EXPECT_TRUE(Address(dialog)->IsBlank()); }, "printhost.local", 7000, 5},
      {"a host name replaced", "PDFServiceIP=printhost.local\r\n",
       [](COptionDialog& dialog) { TypeAddress(dialog, "10.0.0.5"); }, "10.0.0.5", 9090, 0},
      {"an empty port keeps the port", "PDFServicePort=7000\r\n",
       [](COptionDialog& dialog) { Edit(dialog, COptionDialog::IDC_SERVICE_PORT)->clear(); }, "127.0.0.1", 7000, 0},
      {"minutes the list lacks left alone", "MinuteToOff=3\r\n", [](COptionDialog&) {}, "127.0.0.1", 9090, 3},
      {"the idle lock switched off", "MinuteToOff=15\r\n",
       [](COptionDialog& dialog) {
         EXPECT_EQ(Minutes(dialog)->currentText(), "15");
         Minutes(dialog)->setCurrentIndex(0);
       },
       "127.0.0.1", 9090, 0},
      {"all ones", "PDFServiceIP=255.255.255.255\r\n",
       [](COptionDialog& dialog) { EXPECT_EQ(Address(dialog)->Field(3)->text(), "255"); }, "255.255.255.255", 9090, 0},
  };
  for (const Case& c : cases) {
    OptionTestingResetProcessState();
    COptionCtrl().SetPathInfo((folder.path() / "Shipdesk").c_str());
    // The first case turns autorun on, so each pass starts by turning it off; a click in the
    // dialog then turns it on and not off.
    COptionCtrl().EnableAutoRun(FALSE);
    Load(c.stored);
    COptionDialog dialog;
    Open(dialog);
    c.edit(dialog);
    Click(dialog, IDOK);
    // Ends the test on failure, as applying a dialog that was not accepted would make the checks
    // after it meaningless.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    ApplyOptionDialog(dialog);

    const std::string file = ReadFileBytes(kFile);
    EXPECT_NE(file.find("PDFServiceIP=" + std::string(c.address) + "\r\n"), std::string::npos) << c.name << "\n" << file;
    const COptionData& next = Reload();
    EXPECT_EQ(next.GetPDFServiceIP(), c.address) << c.name;
    EXPECT_EQ(next.GetPDFServicePort(), c.port) << c.name;
    EXPECT_EQ(next.GetMinuteToOff(), c.minutes) << c.name;
    COptionDialog again;
    FillOptionDialog(again);
    // A host name such as printhost.local does not parse as an address, so the refilled dialog
    // must mark the address blank; a dotted address must not be blank. The parsed value itself is
    // not compared.
    EXPECT_EQ(again.m_bServiceIPBlank, !DottedTextToAddress(c.address, again.m_dwServiceIP)) << c.name;
  }
  // The first case's switches and texts.
  OptionTestingResetProcessState();
  COptionCtrl().SetPathInfo((folder.path() / "Shipdesk").c_str());
  Load("");
  COptionDialog dialog;
  Open(dialog);
  // The clicks toggle, so the boxes must start clear. Autorun is still off from the last pass of
  // the loop, whose case leaves it alone, and the section just loaded is empty.
  Check(dialog, COptionDialog::IDC_AUTO_RUN)->click();
  Check(dialog, COptionDialog::IDC_MINI_SIZE_AT_EXIT)->click();
  Check(dialog, COptionDialog::IDC_OPTIMIZE)->click();
  TypeInto(Edit(dialog, COptionDialog::IDC_ORDER_FILE_SERVER), "files.example:8080");
  Click(dialog, IDOK);
  ApplyOptionDialog(dialog);
  const COptionData& next = Reload();
  EXPECT_TRUE(next.IsMiniSizeAtExit());
  EXPECT_TRUE(next.IsOptimize());
  EXPECT_EQ(next.GetOrderFileServer(), "files.example:8080");
  EXPECT_FALSE(next.IsFirstRun()) << "setting minimise-at-exit ends the first run";
  EXPECT_TRUE(COptionCtrl().IsAutoRun());
  // A second dialog filled from the reloaded settings shows that the values also find their way
  // back into the controls.
  COptionDialog shown;
  Open(shown);
  EXPECT_TRUE(Check(shown, COptionDialog::IDC_AUTO_RUN)->isChecked());
  EXPECT_TRUE(Check(shown, COptionDialog::IDC_OPTIMIZE)->isChecked());
  EXPECT_EQ(Edit(shown, COptionDialog::IDC_ORDER_FILE_SERVER)->text(), "files.example:8080");
}

TEST_F(OptionDialogTest, CancellingLeavesEverySettingAsItWas) {
  Load("MiniSizeAtExit=1\r\nOptimize=1\r\nPDFServiceIP=10.1.2.3\r\nPDFServicePort=8081\r\nMinuteToOff=10\r\n");
  const std::string before = ReadFileBytes(kFile);
  // Both ways out are tried: the cancel button and the Escape key. The port typed is out of range
  // on purpose: no box may appear, because leaving without saving does not check the port.
  for (const bool escape : {false, true}) {
    COptionDialog dialog;
    Open(dialog);
    Minutes(dialog)->setCurrentIndex(0);
    TypeAddress(dialog, "1.1.1.1");
    TypeInto(Edit(dialog, COptionDialog::IDC_SERVICE_PORT), "99999");
    if (escape) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
      Click(dialog, IDCANCEL);
    }
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boxes.empty());
  }
  // The file is compared byte for byte, so rewriting it with the same values in another layout
  // would fail too.
  EXPECT_EQ(ReadFileBytes(kFile), before);
  EXPECT_EQ(Data().GetMinuteToOff(), 10);
  EXPECT_EQ(Data().GetPDFServiceIP(), "10.1.2.3");
}

TEST_F(OptionDialogTest, Screenshot) {
  // The values go through the settings file, so the picture shows the controls filled the way the
  // options command fills them.
  Load("MiniSizeAtExit=1\r\nPDFServiceIP=127.0.0.1\r\nPDFServicePort=9090\r\nMinuteToOff=15\r\n"
       "OrderFileServer=127.0.0.1:10235\r\n");
  COptionDialog dialog;
  Open(dialog);
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(dialog, QStringLiteral("options-dialog")));
}

}  // namespace
