// The label service's pages as a printer and a scanner see them: each PDF
// rendered with pdftoppm, its barcodes read by zbarimg, its text by
// pdftotext, its size and fonts by pdfinfo and pdffonts.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "Fetchkit.h"
#include "SimulatorProcess.h"
#include "WorkFolder.h"

namespace {

using simtest::SimulatorProcess;
using testing_support::CommandOutput;

class WaybillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim = new SimulatorProcess(); }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(sim->Running()) << "the simulator did not report its port"; }

  // The label service's answer for `id` at `size`, as a file ("" when none).
  std::string Label(const std::string& id, const std::string& size) {
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(id + "LoopbackLabel15"), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    const std::string file = (m_work.path() / ("label" + std::to_string(++m_files) + ".pdf")).string();
    CFetchkit fetch;
    fetch.AddParam("order_id", SimulatorProcess::Encode(id).c_str());
    fetch.AddParam("tname", size.c_str());
    fetch.AddParam("jmm", digest.c_str());
    if (!fetch.DownloadFile_Post((sim->BaseUrl() + "/label/pdf").c_str(), file.c_str(), nullptr, nullptr)) return {};
    return file;
  }

  // What zbarimg reads on the page rendered at `dpi`, one "TYPE:data" a line
  // (a code found twice is told once); from `top` points down only when given.
  std::string Codes(const std::string& pdf, int dpi = 150, int top = 0) {
    const std::string stem = pdf.substr(0, pdf.size() - 4) + "-" + std::to_string(dpi) + "-" + std::to_string(top);
    const std::string crop = top ? " -y " + std::to_string(top * dpi / 72) + " -H 100000" : "";
    if (std::system(("pdftoppm -r " + std::to_string(dpi) + crop + " -png -singlefile '" + pdf + "' '" + stem + "'")
                        .c_str()) != 0) {
      return "(does not render)";
    }
    return CommandOutput("zbarimg -q '" + stem + ".png' 2>/dev/null");
  }

  static std::string Text(const std::string& pdf) { return CommandOutput("pdftotext '" + pdf + "' -"); }

  static inline SimulatorProcess* sim = nullptr;
  testing_support::WorkFolder m_work;
  int m_files = 0;
};

TEST_F(WaybillTest, EachDemoOrderHasItsPartiesAndItsNumberAsAScannableCode128) {
  const struct {
    const char* id;
    const char* size;
    const char* pageSize;
    int stub;  // where a 4*8 waybill's stub for the recipient begins, with the code again
    const char* recipient[3];
  } cases[] = {
      {"SF1000000001", "4*6", "288 x 432 pts", 0, {"张三", "13800138000", "北京市朝阳区建国路88号现代城3号楼1201室"}},
      {"SF1000000002", "4*8", "288 x 576 pts", 430, {"李四", "13900139000", "上海市浦东新区世纪大道100号环球金融中心25楼"}},
      {"SF1000000003", "4*6", "288 x 432 pts", 0, {"王五", "13700137000", "广州市天河区天河路385号太古汇一座18楼"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string pdf = Label(c.id, c.size);
    ASSERT_FALSE(pdf.empty());
    EXPECT_NE(CommandOutput("pdfinfo '" + pdf + "'").find(c.pageSize),
              std::string::npos);
    const std::string code = "CODE-128:" + std::string(c.id) + "\n";
    EXPECT_EQ(Codes(pdf), code);
    // Also as a printer's raster of 72 dpi would hold it.
    EXPECT_EQ(Codes(pdf, 72), code);
    if (c.stub) {
      EXPECT_EQ(Codes(pdf, 150, c.stub), code);
      EXPECT_EQ(Codes(pdf, 72, c.stub), code);
    }
    // pdftotext breaks lines where the page does: the address is compared unbroken.
    std::string text = Text(pdf);
    std::erase(text, '\n');
    for (const char* expected : c.recipient) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char* expected : {"演示客户", "0755-86001234", "广东省深圳市南山区科技园南区深南大道9966号",
                                 "运单号：", c.size}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // The Chinese text comes with its font, whatever the printer has:
    // pdffonts' "emb" column is the fifth from the end.
    const std::string fonts = CommandOutput("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
    std::istringstream lines(fonts);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream words(line);
      for (std::string word; words >> word;) fields.push_back(word);
      if (++listed <= 2 || fields.size() < 5) continue;  // the two heading lines
      EXPECT_EQ(fields[fields.size() - 5], "yes") << "not embedded: " << line;
    }
    EXPECT_GT(listed, 2) << fonts;
  }
}

TEST_F(WaybillTest, AnyOtherNumberHasTheDemoSenderAndAStandInRecipient) {
  const std::string pdf = Label("SF2001", "4*6");
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(Codes(pdf), "CODE-128:SF2001\n");
  const std::string text = Text(pdf);
  EXPECT_NE(text.find("演示收件人"), std::string::npos) << text;
  EXPECT_NE(text.find("演示客户"), std::string::npos) << text;
}

TEST_F(WaybillTest, ANumberNoBarcodeShouldCarryGetsAWaybillWithoutOne) {
  const struct {
    const char* name;
    std::string id;
    std::string codes;
  } cases[] = {
      {"form characters stay in the code", "A&B=C+D%E", "CODE-128:A&B=C+D%E\n"},
      {"41 characters", std::string(41, '7'), ""},
      {"Chinese", "运单7", ""},
      {"a control character", "SF\x01" "1", ""},
      {"a megabyte", std::string(1 << 20, '8'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Label(c.id, "4*6");
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(Codes(pdf), c.codes);
    EXPECT_NE(Text(pdf).find("演示收件人"), std::string::npos);
  }
}

TEST_F(WaybillTest, TheBenchmarksLabelStaysTheFixedOneHundredKilobytes) {
  for (const char* size : {"4*6", "4*8"}) {
    SCOPED_TRACE(size);
    const std::string pdf = Label("LABEL-BENCH1", size);
    ASSERT_FALSE(pdf.empty());
    const auto bytes = std::filesystem::file_size(pdf);
    EXPECT_GE(bytes, 100000u);
    EXPECT_LT(bytes, 101000u);
    EXPECT_NE(Text(pdf).find("Shipdesk label"), std::string::npos);
  }
}

}  // namespace
