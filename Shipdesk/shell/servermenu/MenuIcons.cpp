#include "MenuIcons.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>

#include "Fetchkit.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/WorkerThreads.h"

namespace {

int StopWhenAsked(void* stop, double, double, double, double) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The icons of one download run: hosts not yet taken by a worker, and the
// workers still running.
struct IconRun {
  std::mutex lock;
  std::deque<std::vector<MenuIconJob>> hosts;
  int running = 0;
};

// The jobs by the host of their icons, in order of first appearance.
std::deque<std::vector<MenuIconJob>> ByHost(std::vector<MenuIconJob> jobs) {
  std::deque<std::vector<MenuIconJob>> hosts;
  std::map<std::string, std::size_t> index;
  for (MenuIconJob& job : jobs) {
    const auto [at, added] = index.emplace(IconHost(job.strSmall), hosts.size());
    if (added) hosts.emplace_back();
    hosts[at->second].push_back(std::move(job));
  }
  return hosts;
}

}  // namespace

std::optional<std::string> IconFileName(const std::string& address) {
  std::string path = address.substr(0, address.find_first_of("?#"));
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

QImage DownloadMenuIcon(const std::string& address, const std::string& folder, const std::atomic<bool>& stop) {
  const std::optional<std::string> name = IconFileName(address);
  if (!name) return {};
  const QString target = QFile::decodeName((folder + *name).c_str());
  // The transfer goes into a file of its own; only an image that reads
  // takes the icon's name.
  QTemporaryFile part(QFile::decodeName(folder.c_str()) + QStringLiteral("icon-XXXXXX.part"));
  QImage image;
  if (part.open()) {
    part.close();
    CFetchkit request;
    request.SetTimeLimit(kMenuIconTimeLimit);
    request.SetSizeLimit(kMaxMenuIconBytes);
    request.DownloadFile_Get(address.c_str(), QFile::encodeName(part.fileName()).constData(), StopWhenAsked,
                             const_cast<std::atomic<bool>*>(&stop));
    QImageReader reader(part.fileName());
    reader.setDecideFormatFromContent(true);
    image = stop.load() || !request.TransferSucceeded() ? QImage() : reader.read();
  }
  QFile::remove(target);
  if (!image.isNull() && part.rename(target)) part.setAutoRemove(false);
  return image;
}

std::vector<MenuIcons> DownloadMenuIcons(const std::vector<MenuIconJob>& jobs, const std::string& folder,
                                         const std::atomic<bool>& stop) {
  std::vector<MenuIcons> icons;
  for (const MenuIconJob& job : jobs) {
    if (stop.load()) break;
    MenuIcons icon{job.nID, DownloadMenuIcon(job.strSmall, folder, stop), {}};
    icon.large = DownloadMenuIcon(job.strLarge, folder, stop);
    icons.push_back(std::move(icon));
  }
  return icons;
}

std::string IconHost(const std::string& address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t end = address.find_first_of("/?#", scheme + 3);
  std::string host = address.substr(0, end);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

bool StartMenuIconWorker(std::vector<MenuIconJob> jobs, std::string folder, std::shared_ptr<std::atomic<bool>> stop,
                         std::function<void(const std::vector<MenuIcons>&)> deliver, std::function<void()> finished) {
  auto run = std::make_shared<IconRun>();
  run->hosts = ByHost(std::move(jobs));
  const int workers = std::max(1, std::min<int>(kMenuIconHostWorkers, static_cast<int>(run->hosts.size())));
  run->running = workers;
  // The last worker to end reports the end; one that never started counts
  // as ended.
  auto workerEnded = [run, stop, finished] {
    bool last;
    {
      std::lock_guard guard(run->lock);
      last = --run->running == 0;
    }
    if (last && finished) {
      platform::gui::RunOnGuiThread([&] {
        if (!stop->load()) finished();
      });
    }
  };
  int started = 0;
  for (int i = 0; i < workers; ++i) {
    const bool ok = platform::gui::StartWorker([run, folder, stop, deliver, workerEnded] {
      for (;;) {
        std::vector<MenuIconJob> host;
        {
          std::lock_guard guard(run->lock);
          if (run->hosts.empty()) break;
          host = std::move(run->hosts.front());
          run->hosts.pop_front();
        }
        for (const MenuIconJob& job : host) {
          if (stop->load()) break;
          const std::vector<MenuIcons> icons = DownloadMenuIcons({job}, folder, *stop);
          // `stop` is read again on the GUI thread, where whoever set it lives.
          platform::gui::RunOnGuiThread([&] {
            if (!stop->load()) deliver(icons);
          });
        }
      }
      workerEnded();
    });
    if (ok) {
      ++started;
    } else {
      workerEnded();
    }
  }
  return started > 0;
}
