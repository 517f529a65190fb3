#pragma once
// The login dialog with known machine values and a chosen client type, so the
// exchange can be checked byte for byte and every client-type branch reached.

#include <cstring>
#include <string>

#include "LoginDlg.h"

namespace shelltest {

class TestLoginDlg : public CLoginDlg {
 public:
  TestLoginDlg() : CLoginDlg(TRUE, "") {}

  int clientType = 0;
  std::string macText = "00-1a-2b-3c-4d-5e";
  bool hasAdapter = true;
  BYTE adapter[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  CString processorId = "BFEBFBFF000906EA";
  CString boardSerial = "BSN12345";
  CString diskSerial = "WD-WCC4N1234567";

  // Adds the login types as the service would list them, and shows them.
  void AddLoginType(const char* title, const char* name) {
    auto* type = new LOGIN_TYPE_INFO{};
    std::strncpy(type->title, title, sizeof type->title - 1);
    std::strncpy(type->name, name, sizeof type->name - 1);
    m_vecLoginTypes.push_back(type);
    m_comboLoginType.addItem(QString::fromLocal8Bit(title));
  }

 protected:
  int ClientType() const override { return clientType; }
  void ReadMacText(char* out128) override { std::strncpy(out128, macText.c_str(), 127); }
  bool ReadAdapterAddress(BYTE address[6]) override {
    if (hasAdapter) std::memcpy(address, adapter, 6);
    return hasAdapter;
  }
  CString ReadProcessorId() override { return processorId; }
  CString ReadBoardSerial() override { return boardSerial; }
  CString ReadDiskSerial() override { return diskSerial; }
};

}  // namespace shelltest
