#pragma once
// The server menu's icons: downloaded over HTTP into the download folder,
// each under the last element of its address.

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XmlMenuLoader.h"

// The file name of an icon address: its last path element without query or
// fragment. None for "", ".", "..", or a name holding a separator, so an
// address never names a file outside the download folder.
std::optional<std::string> IconFileName(const std::string& address);

struct MenuIcons {
  UINT nID = 0;
  QImage small;  // null when it could not be had
  QImage large;
};

// Bounds of one icon's download.
inline constexpr std::chrono::seconds kMenuIconTimeLimit{20};
inline constexpr std::uint64_t kMaxMenuIconBytes = 4u << 20;
// Hosts whose icons are fetched at the same time.
inline constexpr int kMenuIconHostWorkers = 8;

// Downloads `address` into `folder` (a native path ending in "/") under its
// file name and reads the image. A download that fails or does not read as
// an image leaves no file of that name behind, so no earlier icon stays in
// its place. Replies beyond kMaxMenuIconBytes or kMenuIconTimeLimit are cut
// off; `stop` abandons the transfer.
QImage DownloadMenuIcon(const std::string& address, const std::string& folder, const std::atomic<bool>& stop);

// The host part ("scheme://host:port", lower case) an icon address is
// fetched from; empty when it has none.
std::string IconHost(const std::string& address);

// Each job's small, then large icon, in order; stops early when `stop` is set.
std::vector<MenuIcons> DownloadMenuIcons(const std::vector<MenuIconJob>& jobs, const std::string& folder,
                                         const std::atomic<bool>& stop);

// Downloads the icons of `jobs` on workers (platform::gui::StartWorker), one
// host at a time on each, up to kMenuIconHostWorkers hosts at once, and
// hands each item's icons to `deliver` on the GUI thread as soon as both
// are in (one item a call), unless `stop` was set by then; so a slow host
// holds back only its own icons. `finished` runs there once after the last
// item, unless stopped. Setting `stop` also ends the transfers under way.
// False when no worker starts.
bool StartMenuIconWorker(std::vector<MenuIconJob> jobs, std::string folder, std::shared_ptr<std::atomic<bool>> stop,
                         std::function<void(const std::vector<MenuIcons>&)> deliver,
                         std::function<void()> finished = {});
