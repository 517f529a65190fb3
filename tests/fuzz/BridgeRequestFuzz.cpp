// Any bytes as a page's call of window.external: read as the address the
// page requested, and as the argument list of such an address; every text
// read then goes through the members that read page texts (label job, tab
// address, direct print, print log names).
#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "BridgeMembers.h"
#include "BridgeRequest.h"
#include "FuzzCheck.h"

namespace {

void CheckRequest(const std::optional<BridgeRequest>& request) {
  if (!request) return;
  FUZZ_CHECK(!request->token.isEmpty() && !request->member.isEmpty());
  FUZZ_CHECK(!request->token.contains(u'/') && !request->member.contains(u'/'));
}

// The text a fixed-size name field holds: up to its first NUL.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, ::strnlen(field, size)); }

void ReadMemberTexts(const CString& first, const CString& second, const CString& third) {
  const ORDER_PRINT_INFO job = bridge::MakeOrderPrintInfo(first, second);
  FUZZ_CHECK(job.orderIds == first);
  FUZZ_CHECK(job.tname == second.substr(0, 8));

  if (const std::optional<CString> address = bridge::TabViewAddress(first)) {
    FUZZ_CHECK(first.find('|') != CString::npos && *address == first.substr(first.find('|') + 1));
  }

  PRINT_DIRECT_INFO* info = bridge::MakePrintDirectInfo(first, second, third);
  const bool fits = first.size() <= kPrintDirectNameMax && second.size() <= kPrintDirectNameMax;
  FUZZ_CHECK((info != nullptr) == fits);
  if (info) {
    FUZZ_CHECK(FieldText(info->tname, sizeof info->tname) == first.substr(0, first.find('\0')));
    FUZZ_CHECK(FieldText(info->docname, sizeof info->docname) == second.substr(0, second.find('\0')));
    FUZZ_CHECK(std::memcmp(info->value, third.data(), third.size()) == 0 && info->value[third.size()] == '\0');
    FreePrintDirectInfo(info);
  }

  for (const CString* name : {&first, &second}) {
    if (bridge::IsPrintLogName(*name)) FUZZ_CHECK(name->find_first_of(CString("\\/:\0", 4)) == CString::npos);
  }
}

void ReadMemberTexts(const CStringArray& args) {
  const auto arg = [&args](std::size_t i) { return i < args.size() ? args[i] : CString(); };
  ReadMemberTexts(arg(0), arg(1), arg(2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // The whole address as a page may make it.
  const std::optional<BridgeRequest> asAddress = ReadBridgeRequest(QUrl(QString::fromUtf8(bytes)));
  CheckRequest(asAddress);
  if (asAddress) ReadMemberTexts(asAddress->args);

  // The bytes as the encoded argument list of a well-formed address.
  const QUrl call(QStringLiteral("shipdesk-external:/token/member?a=") + QString::fromLatin1(bytes.toPercentEncoding()));
  const std::optional<BridgeRequest> asArguments = ReadBridgeRequest(call);
  CheckRequest(asArguments);
  if (asArguments) {
    FUZZ_CHECK(asArguments->token == u"token" && asArguments->member == u"member");
    ReadMemberTexts(asArguments->args);
  }

  // The bytes as the texts themselves, split at the first two newlines.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t one = text.find('\n');
  const std::size_t two = one == std::string::npos ? std::string::npos : text.find('\n', one + 1);
  ReadMemberTexts(text.substr(0, one), one == std::string::npos ? CString() : text.substr(one + 1, two - one - 1),
                  two == std::string::npos ? CString() : text.substr(two + 1));
  return 0;
}
