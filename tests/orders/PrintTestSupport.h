#pragma once
// The label print worker against real parts: the simulator program (label
// over HTTP, order-file SOAP service, local print service), a private CUPS
// scheduler with a cups-pdf printer, real Ghostscript. A recording host
// stands in for the application's wait dialog and main frame.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "AppLogger.h"
#include "Logger.h"
#include "OptionCtrl.h"
#include "PrintJobHost.h"
#include "PrintJobs.h"
#include "PrivateCups.h"
#include "PumpEvents.h"
#include "SimulatorProcess.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WorkerThreads.h"

namespace printtest {

inline std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// The settings the label workers read, changed the way the options dialog
// and the login reply change them.
inline void SetPrintOptions(BOOL optimize, const std::string& orderFileServer, WORD printServicePort) {
  COptionCtrl().SetOptionInfo(COptionCtrl::GetOptionData().GetMinuteToOff(), optimize, 0x7F000001,
                              orderFileServer.c_str(), std::to_string(printServicePort).c_str());
}
inline void SetOptimize(BOOL optimize) {
  const COptionData& options = COptionCtrl::GetOptionData();
  SetPrintOptions(optimize, options.GetOrderFileServer(), options.GetPDFServicePort());
}
inline void SetPrintServicePort(WORD port) {
  const COptionData& options = COptionCtrl::GetOptionData();
  SetPrintOptions(options.IsOptimize(), options.GetOrderFileServer(), port);
}
inline void SetLabelUrl(const std::string& url) { COptionCtrl().SetServerUrlInfo("", "", "", "", url.c_str(), "", ""); }

// Everything a worker told the application, in order.
class RecordingHost : public CPrintJobHost {
 public:
  struct Result {
    std::string orderIds;
    std::string text;
  };

  void ShowWaitMessage(const CString& text) override { Add("wait:" + text); }
  void CloseWaitDialog() override { Add("close"); }
  void SendPrintResult(const CString& orderIds, const CString& result) override {
    std::lock_guard guard(m_lock);
    m_events.push_back("result:" + orderIds);
    m_results.push_back({orderIds, result});
  }

  std::vector<std::string> Events() const {
    std::lock_guard guard(m_lock);
    return m_events;
  }
  std::vector<Result> Results() const {
    std::lock_guard guard(m_lock);
    return m_results;
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard guard(m_lock);
    m_events.push_back(event);
  }
  mutable std::mutex m_lock;
  std::vector<std::string> m_events;
  std::vector<Result> m_results;
};

// pdfinfo's "Page size" and "Pages" lines of a PDF.
inline std::string PdfInfo(const std::filesystem::path& pdf) {
  const auto out = std::filesystem::path(pdf).replace_extension(".info");
  const std::string command = "pdfinfo '" + pdf.string() + "' > '" + out.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) return "pdfinfo failed";
  std::string info;
  std::istringstream lines(testing_support::ReadFileBytes(out));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Pages:") || line.starts_with("Page size:") || line.starts_with("Page rot:")) {
      info += line.substr(0, line.find(':') + 1) + " " + line.substr(line.find_first_not_of(' ', line.find(':') + 1)) + "\n";
    }
  }
  return info;
}

// A PDF's first page rendered in grey at `dpi` (at 72 dpi one row is one
// point): one byte a pixel, row after row; empty when it does not render.
struct GrayPage {
  int width = 0;
  int height = 0;
  std::string pixels;
  bool Inked(int x, int y) const { return static_cast<unsigned char>(pixels[size_t(y) * width + x]) < 128; }
};
inline GrayPage RenderGray(const std::filesystem::path& pdf, int dpi = 72) {
  const auto stem = std::filesystem::path(pdf).replace_extension("");
  const std::string command =
      "pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile '" + pdf.string() + "' '" + stem.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  // Binary PGM: "P5", width, height, maximum value, then one byte a pixel.
  std::istringstream image(testing_support::ReadFileBytes(stem.string() + ".pgm"));
  std::string magic;
  GrayPage page;
  int maximum = 0;
  image >> magic >> page.width >> page.height >> maximum;
  image.get();
  if (magic != "P5" || page.width <= 0 || page.height <= 0 || maximum != 255) return {};
  page.pixels.resize(size_t(page.width) * page.height);
  if (!image.read(page.pixels.data(), std::streamsize(page.pixels.size()))) return {};
  return page;
}

// The first and last rows that hold ink (any pixel darker than mid grey) of
// a PDF's first page rendered at 72 dpi, so one row is one point; {-1, -1}
// for a blank page or one that does not render.
struct InkedRows {
  int first = -1;
  int last = -1;
  int height = 0;  // of the page, in rows
};
inline InkedRows InkedRowsOf(const std::filesystem::path& pdf) {
  const GrayPage page = RenderGray(pdf);
  InkedRows rows;
  rows.height = page.height;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.Inked(x, y)) {
        if (rows.first < 0) rows.first = y;
        rows.last = y;
        break;
      }
    }
  }
  return rows;
}

// How much of `label`'s ink `printed` lacks or adds, with the printed page
// `down` rows lower: the inked pixels of either page with no ink within one
// pixel of their place on the other (rasterisers differ there), per inked
// pixel of the label. 0 for the same drawing; about 1 or more for a page
// missing, moved or another.
inline double InkDifference(const GrayPage& label, const GrayPage& printed, int down) {
  if (label.width != printed.width || label.height != printed.height || label.pixels.empty()) return 99;
  const auto inkNear = [](const GrayPage& page, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < page.width && ny < page.height && page.Inked(nx, ny)) return true;
      }
    }
    return false;
  };
  long inked = 0;
  long missed = 0;
  for (int y = 0; y < label.height; ++y) {
    for (int x = 0; x < label.width; ++x) {
      if (label.Inked(x, y)) {
        ++inked;
        missed += !inkNear(printed, x, y + down);
      }
      if (y + down < printed.height && y + down >= 0 && printed.Inked(x, y + down)) missed += !inkNear(label, x, y);
    }
  }
  return inked ? double(missed) / double(inked) : 99;
}

class PrintFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim = new simtest::SimulatorProcess();
    cups = new testing_support::PrivateCups();
  }
  static void TearDownTestSuite() {
    delete cups;
    cups = nullptr;
    delete sim;
    sim = nullptr;
  }

  void SetUp() override {
    if (!cups->Usable()) GTEST_SKIP() << "needs root, cupsd and cups-pdf for a private scheduler";
    ASSERT_TRUE(sim->Running());
    sim->Reset();
    ::setenv("FETCHKIT_STALL_SECONDS", "3", 1);
    // The label folder goes under the test's own temporary folder.
    if (const char* tmp = std::getenv("TMPDIR")) m_previousTmp = tmp;
    ::setenv("TMPDIR", m_work.path().c_str(), 1);
    OptionTestingResetProcessState();
    COptionCtrl().SetPathInfo((m_work.path() / "Shipdesk").c_str());
    SetLabelUrl(sim->BaseUrl() + "/label/pdf?from=login");
    SetPrintOptions(FALSE, sim->BaseUrl() + "/soap/orderfile", sim->Port());
    platform::gui::SetMessageBoxHandler([this](const platform::gui::MessageBoxRequest& request) {
      std::lock_guard guard(m_boxLock);
      m_boxes.push_back(request.text);
      return platform::gui::IDOK;
    });
    m_printedBefore = cups->Printed().size();
    m_logger = std::make_unique<CLogger>();
    m_logger->SetDir(m_work.path().string());
    m_logger->SetName("app", 1);
    g_pAppLogger = m_logger.get();
  }

  void TearDown() override {
    // Every worker a test started has ended before the next test begins.
    platform::gui::ShutDownWorkers();
    platform::gui::AllowWorkers();
    g_pAppLogger = nullptr;
    m_logger.reset();
    platform::gui::SetMessageBoxHandler({});
    ::unsetenv("FETCHKIT_STALL_SECONDS");
    if (m_previousTmp.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", m_previousTmp.c_str(), 1);
    }
  }

  // The application log's messages (936), without their level and time;
  // "<n> ms" becomes "N ms" and the label file's path "<file>".
  std::vector<std::string> LogMessages() const {
    std::vector<std::string> messages;
    std::istringstream text(testing_support::ReadFileBytes(m_work.path() / "app.log"));
    const std::string folder = COptionCtrl::GetOptionData().GetTempPathA();
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string message = line.substr(std::min(line.size(), line.find(']') + 1 + 20));
      if (const size_t at = message.find(folder); at != std::string::npos) message = message.substr(0, at) + "<file>";
      if (message.size() > 3 && message.ends_with(" ms")) {
        const size_t digits = message.find_last_not_of("-0123456789", message.size() - 4);
        message = message.substr(0, digits + 1) + "N ms";
      }
      messages.push_back(message);
    }
    return messages;
  }

  // True when the application log holds `text` (936) in one of its lines.
  bool Logged(const std::string& text) const {
    return testing_support::ReadFileBytes(m_work.path() / "app.log").find(text) != std::string::npos;
  }

  std::vector<std::string> Boxes() {
    std::lock_guard guard(m_boxLock);
    return m_boxes;
  }

  // Requests to `path` in the simulator's log.
  std::vector<simtest::SimRequest> RequestsTo(const std::string& path) const {
    std::vector<simtest::SimRequest> found;
    for (const auto& request : sim->Requests()) {
      if (request.target.compare(0, path.size(), path) == 0) found.push_back(request);
    }
    return found;
  }

  // Runs `work` on a registered worker and keeps the GUI thread's loop going
  // (message boxes and sends need it) until it has ended.
  bool RunOnWorker(std::function<void()> work, int limitMs = 60000) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (!platform::gui::StartWorker([work = std::move(work), done] {
          work();
          done->store(true);
        })) {
      return false;
    }
    return testing_support::PumpUntil([&] { return done->load(); }, limitMs);
  }

  // The PDFs the printer wrote that were not there before.
  static std::vector<std::filesystem::path> PrintedSince(const std::vector<std::filesystem::path>& before) {
    std::vector<std::filesystem::path> fresh;
    for (const auto& file : cups->Printed()) {
      if (std::find(before.begin(), before.end(), file) == before.end()) fresh.push_back(file);
    }
    return fresh;
  }

  static ORDER_PRINT_INFO Job(const std::string& ids, float width = 4, float height = 6) {
    return {ids, std::to_string(static_cast<int>(width)) + "*" + std::to_string(static_cast<int>(height)), width,
            height};
  }

  static inline simtest::SimulatorProcess* sim = nullptr;
  static inline testing_support::PrivateCups* cups = nullptr;
  testing_support::WorkFolder m_work;
  RecordingHost m_host;
  size_t m_printedBefore = 0;
  std::unique_ptr<CLogger> m_logger;

 private:
  std::string m_previousTmp;
  std::mutex m_boxLock;
  std::vector<std::string> m_boxes;
};

}  // namespace printtest
