// Reading a call of window.external from the address the page requested.
#include <gtest/gtest.h>

#include <QUrl>

#include "BridgeRequest.h"

namespace {

TEST(BridgeRequest, TakesTokenMemberAndTheTextsOfTheArgumentArray) {
  const std::optional<BridgeRequest> request = ReadBridgeRequest(
      QUrl(QStringLiteral("shipdesk-external:/tab-1/printMailLable?a=%5B%22W1%40W2%22%2C%22100*150%22%2C7%2Cnull%5D")));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->token, u"tab-1");
  EXPECT_EQ(request->member, u"printMailLable");
  // Values that are not texts arrive empty.
  EXPECT_EQ(request->args, (CStringArray{"W1@W2", "100*150", "", ""}));
}

TEST(BridgeRequest, ChineseTextsArriveInCodePage936) {
  const std::optional<BridgeRequest> request =
      ReadBridgeRequest(QUrl(QStringLiteral("shipdesk-external:/t/showWaitDialog?a=%5B%22%E4%B8%AD%22%5D")));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->args, (CStringArray{"\xD6\xD0"}));
}

TEST(BridgeRequest, AnyOtherFormIsNoCall) {
  for (const char* address : {
           "shipdesk-external:/t/printReady",              // no argument list
           "shipdesk-external:/t/printReady?a=%7B%7D",     // an object, not an array
           "shipdesk-external:/t/printReady?a=%5B",        // not JSON
           "shipdesk-external:/printReady?a=%5B%5D",       // no token
           "shipdesk-external:/t/x/printReady?a=%5B%5D",  // a path of three parts
       }) {
    EXPECT_FALSE(ReadBridgeRequest(QUrl(QString::fromLatin1(address)))) << address;
  }
  EXPECT_TRUE(ReadBridgeRequest(QUrl(QStringLiteral("shipdesk-external:/t/printReady?a=%5B%5D"))));
}

}  // namespace
