#include "platform/Registry.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/PrivateFolder.h"
#include "platform/WindowsPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr char kRunKey[] = "software\\microsoft\\windows\\currentversion\\run";
constexpr char kStringPrefix[] = "sz:";
constexpr char kDwordPrefix[] = "dword:";

struct RegistryPaths {
  std::mutex lock;
  std::string folder;
  std::string hiveFiles[2];
};

RegistryPaths& Paths() {
  static RegistryPaths paths;
  return paths;
}

std::string HomeConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config";
}

std::string DefaultRegistryFolder() {
  if (const char* dir = std::getenv("SHIPDESK_REGISTRY_DIR"); dir && *dir) return dir;
  return HomeConfigFolder() + "/Shipdesk/registry";
}

const char* HiveName(RegistryHive hive) {
  return hive == RegistryHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

QString ToQt(const std::string& ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }

QString GroupOf(const std::string& keyPath) {
  QString group = ToQt(keyPath);
  group.replace(u'\\', u'/');
  return group;
}

bool HiveWritable(const std::string& file) {
  const QFileInfo info(QString::fromStdString(file));
  const QString folder = info.absolutePath();
  // The settings are the user's only, also where an earlier run left the
  // folder open to others (a link or another user's folder stays as it is).
  if (QDir().mkpath(folder)) NarrowToOwner(folder.toLocal8Bit().toStdString());
  if (info.exists()) return ::access(file.c_str(), W_OK) == 0;
  if (!QFileInfo(folder).isDir()) return false;
  return ::access(folder.toLocal8Bit().constData(), W_OK) == 0;
}

bool IsRunKey(RegistryHive hive, const std::string& keyPath) {
  if (hive != RegistryHive::LocalMachine || keyPath.size() != sizeof kRunKey - 1) return false;
  for (size_t i = 0; i < keyPath.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(keyPath[i])) != kRunKey[i]) return false;
  }
  return true;
}

std::string DesktopQuoted(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

fs::path AutostartEntry(const std::string& valueName) {
  return fs::path(HomeConfigFolder()) / "autostart" / (AnsiToUtf8Text(valueName) + ".desktop");
}

// The program a Run value's command names. The design writes ".\" + the
// program's name, which on Windows is the program's own folder; here the
// program is seldom in the working folder (the run script starts it from
// elsewhere), so a command naming the running program's file means the
// running program itself, by its real path. Any other command is taken
// relative to the working folder.
fs::path AutostartProgram(const std::string& command) {
  const fs::path named = NativePath(AnsiToUtf8Text(command));
  std::error_code ec;
  const fs::path running = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && named.filename() == running.filename()) return running;
  return fs::absolute(named, ec).lexically_normal();
}

// Started in the working folder of the program that wrote it, as the
// program's files (settings, logs) live there.
void WriteAutostartEntry(const std::string& valueName, const std::string& command) {
  const fs::path entry = AutostartEntry(valueName);
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  const fs::path program = AutostartProgram(command);
  std::ofstream out(entry, std::ios::trunc);
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << AnsiToUtf8Text(valueName) << "\n"
      << "Exec=" << DesktopQuoted(program.string()) << "\n"
      << "Path=" << fs::current_path(ec).string() << "\n"
      << "X-GNOME-Autostart-enabled=true\n";
}

void RemoveAutostartEntry(const std::string& valueName) {
  std::error_code ec;
  fs::remove(AutostartEntry(valueName), ec);
}

}  // namespace

void SetRegistryFolder(const std::string& folder) {
  std::lock_guard guard(Paths().lock);
  Paths().folder = folder;
}

std::string RegistryFolder() {
  std::lock_guard guard(Paths().lock);
  return Paths().folder.empty() ? DefaultRegistryFolder() : Paths().folder;
}

void SetHiveFile(RegistryHive hive, const std::string& file) {
  std::lock_guard guard(Paths().lock);
  Paths().hiveFiles[static_cast<int>(hive)] = file;
}

std::string HiveFile(RegistryHive hive) {
  {
    std::lock_guard guard(Paths().lock);
    const std::string& file = Paths().hiveFiles[static_cast<int>(hive)];
    if (!file.empty()) return file;
  }
  return RegistryFolder() + "/" + HiveName(hive) + ".ini";
}

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() { Close(); }

long RegistryKey::Open(RegistryHive hive, const std::string& keyPath, RegistryAccess access) {
  Close();
  const std::string file = HiveFile(hive);
  if (access == RegistryAccess::AllAccess) {
    if (!HiveWritable(file)) return kRegAccessDenied;
  } else {
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    settings.beginGroup(GroupOf(keyPath));
    if (settings.childKeys().isEmpty() && settings.childGroups().isEmpty()) return kRegFileNotFound;
  }
  m_open = true;
  m_writable = access == RegistryAccess::AllAccess;
  m_hive = hive;
  m_path = keyPath;
  return kRegSuccess;
}

long RegistryKey::Create(RegistryHive hive, const std::string& keyPath) {
  return Open(hive, keyPath, RegistryAccess::AllAccess);
}

void RegistryKey::Close() {
  m_open = false;
  m_writable = false;
}

long RegistryKey::Query(const std::string& valueName, RegistryValue* value) const {
  if (!m_open) return kRegInvalidHandle;
  QSettings settings(QString::fromStdString(HiveFile(m_hive)), QSettings::IniFormat);
  settings.beginGroup(GroupOf(m_path));
  const QString name = ToQt(valueName);
  if (!settings.contains(name)) return kRegFileNotFound;
  if (value) {
    const QString stored = settings.value(name).toString();
    *value = RegistryValue{};
    if (stored.startsWith(QLatin1String(kDwordPrefix))) {
      value->type = kRegDword;
      value->dword = stored.mid(sizeof kDwordPrefix - 1).toUInt(nullptr, 16);
    } else {
      value->type = kRegSz;
      const QString text = stored.startsWith(QLatin1String(kStringPrefix))
                               ? stored.mid(sizeof kStringPrefix - 1)
                               : stored;
      value->text = Utf16ToAnsi(text.toStdU16String());
    }
  }
  return kRegSuccess;
}

long RegistryKey::Write(const std::string& valueName, const std::string& storedUtf8) {
  if (!m_open) return kRegInvalidHandle;
  if (!m_writable) return kRegAccessDenied;
  QSettings settings(QString::fromStdString(HiveFile(m_hive)), QSettings::IniFormat);
  settings.beginGroup(GroupOf(m_path));
  const QString name = ToQt(valueName);
  const QString stored = QString::fromStdString(storedUtf8);
  // The program writes the same values at every start: an unchanged value
  // costs no rewrite (and no flush to disk) of the hive file.
  if (settings.value(name).toString() == stored && settings.contains(name)) return kRegSuccess;
  settings.setValue(name, stored);
  settings.endGroup();
  settings.sync();
  return settings.status() == QSettings::NoError ? kRegSuccess : kRegAccessDenied;
}

long RegistryKey::SetString(const std::string& valueName, const std::string& text) {
  const long result = Write(valueName, kStringPrefix + AnsiToUtf8Text(text));
  if (result == kRegSuccess && IsRunKey(m_hive, m_path)) WriteAutostartEntry(valueName, text);
  return result;
}

long RegistryKey::SetDword(const std::string& valueName, std::uint32_t value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", value);
  return Write(valueName, kDwordPrefix + std::string(hex));
}

long RegistryKey::Delete(const std::string& valueName) {
  if (!m_open) return kRegInvalidHandle;
  if (!m_writable) return kRegAccessDenied;
  QSettings settings(QString::fromStdString(HiveFile(m_hive)), QSettings::IniFormat);
  settings.beginGroup(GroupOf(m_path));
  const QString name = ToQt(valueName);
  if (!settings.contains(name)) return kRegFileNotFound;
  settings.remove(name);
  settings.endGroup();
  settings.sync();
  if (settings.status() != QSettings::NoError) return kRegAccessDenied;
  if (IsRunKey(m_hive, m_path)) RemoveAutostartEntry(valueName);
  return kRegSuccess;
}

}  // namespace platform
